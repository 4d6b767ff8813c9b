#include "BrowserFeature/WebEngine/WebEngineSchemes.h"

#include <QtCore/QByteArray>
#include <QtWidgets/QApplication>

#include <gmock/gmock.h>

#include <cstdio>

// In the sanitized build: Chromium inside the engine library frees some of its
// objects with a size other than the one it allocated, and keeps allocations
// (some through fontconfig, some from code without symbols) to the end of the
// process, which no suppression can name. So these tests check addresses and
// undefined behaviour but not leaks; every other test still checks leaks.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0:detect_leaks=0"; }

// The main() of the web engine's tests: the application's schemes first, then
// a QApplication around GoogleTest. Run under scripts/with-xvfb. The renderer
// runs without its sandbox: the tests run as root, where Chromium refuses it.
int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("no display: running offscreen (use scripts/with-xvfb for real windows)\n", stderr);
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qiv::registerWebEngineSchemes();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
