// The leak checker of the sanitizer build takes tests/host/lsan.supp's rule for this
// test program too (kbtool, run by the tests, gets the file through LSAN_OPTIONS).
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
