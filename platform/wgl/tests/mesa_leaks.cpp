// Mesa keeps a framebuffer for every buffer a context was made current with and frees them at no
// point the process can reach: not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }
