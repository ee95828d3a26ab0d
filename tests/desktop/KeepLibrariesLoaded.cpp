// Preloaded into the AddressSanitizer build of the program on the test desktops. A library that
// is loaded and unloaded again while the program runs takes its global variables with it, and
// LeakSanitizer's check at the end then counts as leaked whatever only those globals pointed to:
// on Wayland, Mesa's EGL opens its GL driver for Qt's Wayland plugin and closes it at exit, and
// on AMD processors the driver keeps its table of cache groups in such a global. With every
// library kept mapped until the process ends, the check sees what they hold.
extern "C" int dlclose(void* /*handle*/) noexcept {
    return 0;
}
