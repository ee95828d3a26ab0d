// The platform tests run in a UTF-8 locale, with a Qt application object (the keyring is asked
// through its event loop), and with HOME and XDG_CONFIG_HOME in a temporary folder of their own,
// so that the settings they write never touch the user's.
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
        std::fprintf(stderr, "the C.UTF-8 locale is missing\n");
        return 1;
    }
    const morvex::testing::TemporaryFolder root;
    const std::filesystem::path home = root.Path() / "home";
    const std::filesystem::path config = root.Path() / "config";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(config);
    // Set before any thread starts and before Qt first looks at them.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
