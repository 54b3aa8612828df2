// Linked into every test program of the real kit: fontconfig (2.14) loses a few bytes
// while it parses its own configuration, which the kit's font lookup makes it do; and
// ALSA's library keeps what it parsed of its configuration when SDL 3 (run behind
// sdl2-compat by the window tests) opens the audio device through it. Only those are
// excused, so a leak of the kit's own still fails the test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libasound.so"; }
