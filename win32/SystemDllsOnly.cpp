// The DLLs the program imports that Windows does not always take from its own folder (WinHTTP,
// the IP Helper, XmlLite, CRYPT32) are looked for in the program's folder first: one planted
// beside an unpacked morvex.exe would be loaded into it. The image's load configuration tells the
// loader (Windows 10 1607 and later) to resolve the imports from System32 alone.
#include <windows.h>

// mingw-w64 10's structure still calls the field Reserved1; it is DependentLoadFlags, a WORD at
// offset 0x4E, the flags LoadLibraryEx takes for the whole import table.
static_assert(offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, Reserved1) == 0x4E);

namespace {

constexpr IMAGE_LOAD_CONFIG_DIRECTORY64 ImportsFromSystem32() {
    IMAGE_LOAD_CONFIG_DIRECTORY64 configuration{};
    configuration.Size = sizeof configuration;
    configuration.Reserved1 = LOAD_LIBRARY_SEARCH_SYSTEM32;
    return configuration;
}

} // namespace

// The linker takes this symbol as the load configuration, its first field as its size; it must be
// in an object linked in whole, not in a library the linker may leave out.
extern "C" __attribute__((used)) constinit const IMAGE_LOAD_CONFIG_DIRECTORY64 _load_config_used =
    ImportsFromSystem32();
