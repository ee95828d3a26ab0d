// The core's narrow texts are UTF-8 (its own texts are UTF-8 literals), so a Windows program built
// on it asks for UTF-8 as its active code page in its manifest (Windows 10 1903 and later). The
// test programs carry the same request (utf8-code-page.manifest beside this file).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (GetACP() != CP_UTF8) {
        std::fprintf(stderr,
                     "the active code page is %u, not UTF-8: the manifest was not applied\n",
                     GetACP());
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
