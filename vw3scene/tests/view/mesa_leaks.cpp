// Mesa keeps a framebuffer for every buffer a context was made current with and frees them at no
// point the process can reach, and the font configuration that text output loads stays with the
// process: not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\nleak:libfontconfig.so\n"; }
