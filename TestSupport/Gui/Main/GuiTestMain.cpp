#include <QtCore/QByteArray>
#include <QtWidgets/QApplication>

#include <gmock/gmock.h>

#include <cstdio>

// The main() of the GUI test executables: a QApplication around GoogleTest.
// scripts/with-xvfb gives each a display of its own; listing the tests needs none.
int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Run by hand without a display: offscreen keeps the tests going, but
        // only scripts/with-xvfb gives real windows.
        std::fputs("no display: running offscreen (use scripts/with-xvfb for real windows)\n", stderr);
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
