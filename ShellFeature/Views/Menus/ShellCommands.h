#pragma once

#include "ShellFeature/Commands/ShellCommand.h"
#include "ShellFeature/Commands/ShellMenu.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace qiv {

class ShellState;

// The application's menus, built from the command table. Every command of our
// own is one QAction carrying its shortcut, added to the main window as well,
// so shortcuts work while no menu is shown (a desktop without a menu bar).
// Another browser window (incognito) gets the same actions through addTo():
// a window-scoped action fires in whichever of its windows is active, so one
// table serves them all and the run below finds which window is key.
// A chosen item goes first to the incognito window, then to the modal host,
// which swallows it under a layer, then to the application, the key window or
// the shell state. Connection and support items are disabled while their
// router is absent, re-checked on every change of the state. The editing and
// window-arrangement items are the widgets' own. Main thread.
class ShellCommands : public QObject {
    Q_OBJECT

public:
    // What the application and its windows do for the menus.
    struct Application {
        // Hides the application's windows (the tray item stays).
        std::function<void()> hide;
        // Asks the application to quit through its shutdown.
        std::function<void()> quit;
        // Opens, raises and activates the main window.
        std::function<void()> showMainWindow;
        // The active window of the application, when there is one.
        std::function<QWidget*()> keyWindow;
    };

    // The actions live on `mainWindow`, which must outlive this object, as must `state`.
    ShellCommands(ShellState& state, QWidget& mainWindow, Application application, QObject* parent = nullptr);

    // The item of a command; nullptr for the system-provided ones.
    QAction* action(ShellCommand command) const;
    // The menus in menu-bar order, owned by this object.
    const std::vector<QMenu*>& menus() const { return menus_; }
    // A menu bar over the same menus, owned by the caller (native where the desktop exports menus).
    QMenuBar* makeMenuBar(QWidget* parent) const;
    // Where the desktop shows applications' menus in a bar of its own (a
    // global menu registrar on the session bus), a native menu bar of
    // `window`, which owns it; elsewhere nullptr and nothing is added.
    QMenuBar* exportMenuBar(QWidget& window) const;
    // One menu holding every menu as a submenu, for a menu button where no menu bar is shown.
    QMenu* compactMenu() const { return compactMenu_; }

    // Adds every item to `window` too, so that its shortcuts act while that
    // window is active; they go when the window or this object goes.
    void addTo(QWidget& window);

    // What a chosen item or its shortcut does.
    void run(ShellCommand command);
    // Reload past the cache: Ctrl+F5 and Shift+F5, beside the reload command's keys.
    void reloadBypassingCache();
    QAction* reloadBypassingCacheAction() const { return reloadBypassingCache_; }
    // The routers' presence as the items' enabled state.
    void refresh();

private:
    QAction* makeAction(ShellCommand command);
    void buildMenus();

    ShellState& state_;
    QPointer<QWidget> mainWindow_;
    Application application_;
    std::map<ShellCommand, QAction*> actions_;
    QAction* reloadBypassingCache_ = nullptr;
    std::vector<QMenu*> menus_;
    QMenu* compactMenu_ = nullptr;
};

}  // namespace qiv
