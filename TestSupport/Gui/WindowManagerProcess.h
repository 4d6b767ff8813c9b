#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>

#include <chrono>

namespace qiv {

// A window manager (openbox) on this test's own X server, for the tests about
// the keyboard and activation, which a bare X server cannot judge: there the
// focus goes nowhere when a window closes and no one refuses a stale request.
// start() waits, bounded, until openbox manages windows: it owns the screen's
// WM_S0 selection, has announced itself on the root window and has framed a
// probe window. The process ends with the object. Main thread,
// with the test's QGuiApplication on the xcb platform.
class WindowManagerProcess {
public:
    enum class Start {
        Managing,
        // No X display, or openbox is not installed (scripts/install-deps installs it): skip the test.
        Unavailable,
        // It did not come up in time, or another window manager is there.
        Failed,
    };

    WindowManagerProcess() = default;
    WindowManagerProcess(const WindowManagerProcess&) = delete;
    WindowManagerProcess& operator=(const WindowManagerProcess&) = delete;
    ~WindowManagerProcess();

    Start start(std::chrono::milliseconds within = std::chrono::seconds(10));
    // Why start() did not answer Managing, for the test's message.
    QString problem() const { return problem_; }

    // Whether a window manager owns this display's first screen now.
    static bool displayManaged();

private:
    QProcess process_;
    QString problem_;
};

}  // namespace qiv
