#pragma once

#include <QtCore/QObject>

#include <functional>
#include <memory>

class QWidget;

namespace qiv {

// Owns the separate login window: frameless with the application's close and
// minimise buttons (no maximise, no resizing), 900 × 600, titled
// "登录 Qiv 浏览器", moved by dragging its background (its content does
// that). Made on the first show and kept: closing only hides it, and every
// close, whichever way, runs `onClose` first. Each show puts in new content,
// sets the size back to 900 × 600 at the same place, centres the window on
// its screen when it is not shown yet, and raises and activates it. Main
// thread.
class LoginWindowPresenter final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* windowObjectName = "login";

    explicit LoginWindowPresenter(QObject* parent = nullptr);
    ~LoginWindowPresenter() override;

    // Does nothing until the account bridge sets it.
    std::function<void()> onClose;

    // Takes ownership of `content`; the earlier content goes.
    void show(QWidget* content);
    // Closes the window when there is one (which runs `onClose`).
    void close();
    // None before the first show.
    QWidget* window() const;
    QWidget* content() const;

private:
    class LoginWindow;

    std::unique_ptr<LoginWindow> window_;
};

}  // namespace qiv
