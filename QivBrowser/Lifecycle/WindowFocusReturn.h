#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <vector>

class QWidget;

namespace qiv {

// Gives the keyboard back when a separate window of the application closes (a
// dialog, the authorization guide, an incognito or the login window): the
// window that was active when it opened is activated again and the control
// that had the focus then gets it back. Without it a bare X server sends the
// next key nowhere (the closed window's focus goes to the root), and where a
// window manager hands the main window the keyboard, Qt gives it to the
// window's first control (the title bar's search field) whenever the window
// had lost track of its own. Nothing is done when the user has gone to another
// window meanwhile, when the window to return to is hidden or minimised, when
// the application was not active as the window opened, or when the closing
// window did not have the keyboard or the application is no longer active as
// it closes (closed from a task bar while another program is in front). A
// window activated again with no control of its own holding the focus (by a
// click, a window manager or a resize) keeps the keyboard itself too; on its
// first activation Qt gives it to its first field, as a window opening expects. Watches the
// showing and hiding of top-level windows through an application event filter.
// Main thread; one for the application.
class WindowFocusReturn : public QObject {
    Q_OBJECT

public:
    explicit WindowFocusReturn(QObject* parent = nullptr);
    ~WindowFocusReturn() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Opened {
        QPointer<QWidget> window;
        QPointer<QWidget> returnWindow;
        QPointer<QWidget> returnFocus;
    };

    void windowShown(QWidget& window);
    void windowHidden(QWidget& window);
    static void giveBack(const Opened& opened);

    std::vector<Opened> opened_;
    // The windows activated at least once.
    std::vector<QPointer<QWidget>> activated_;
    // The window of the application that last had the keyboard.
    QPointer<QWidget> keyboardWindow_;
};

}  // namespace qiv
