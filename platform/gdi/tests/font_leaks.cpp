// The font configuration that text output loads stays with the process until it ends: not leaks
// of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
