// The window tests run with a Qt application on the offscreen platform (set by CMake), a UTF-8
// locale, the program's images, and a private session bus with a keyring (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
