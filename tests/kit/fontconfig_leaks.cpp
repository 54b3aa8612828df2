// Linked into every test program of the real kit: fontconfig (2.14) loses a few bytes
// while it parses its own configuration, which the kit's font lookup makes it do. Only
// that is excused, so a leak of the kit's own still fails the test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so"; }
