#pragma once

#include <QtCore/QObject>

#include <functional>

class QWidget;

namespace qiv {

class SettingsModel;

// What closing the main window does, by the settings' choice: without a tray
// or with "quit" the application quits (on the next turn); otherwise the
// window hides and, the first time ever, the close hint shows on the next
// turn, whose second button makes "quit" the choice and quits. Nothing while
// quitting. Main thread; the settings model must outlive it.
class MainWindowClosing : public QObject {
    Q_OBJECT

public:
    // From the application's scenes.
    struct Actions {
        // Whether a tray shows our item (without one, closing quits).
        std::function<bool()> hasTray;
        std::function<void()> hideMainWindow;
        // Asks the application's one quit coordinator.
        std::function<void()> quit;
        // Whether a quit is under way.
        std::function<bool()> terminating;
        // Shows the one-time close hint without waiting for it; its second
        // button runs `quitInstead`. Empty: showCloseHintBox.
        std::function<void(std::function<void()> quitInstead)> showCloseHint;
    };

    explicit MainWindowClosing(SettingsModel& settings, QObject* parent = nullptr);

    void setActions(Actions actions) { actions_ = std::move(actions); }
    void mainWindowClosed();
    // The close hint as a message box that does not block (it goes when
    // answered), over `over` (the main window: the desktop keeps it in front
    // of that window) or on its own.
    static QWidget* showCloseHintBox(std::function<void()> quitInstead, QWidget* over = nullptr);

private:
    bool terminating() const;
    void quitSoon();

    SettingsModel& settings_;
    Actions actions_;
    bool terminating_ = false;
};

}  // namespace qiv
