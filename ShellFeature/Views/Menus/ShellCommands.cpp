#include "ShellFeature/Views/Menus/ShellCommands.h"

#include "ShellFeature/Modal/ShellWindowModalHost.h"
#include "ShellFeature/State/ShellBrowserRouting.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Texts/ShellStrings.h"

#include <QtGui/QAction>
#include <QtGui/QKeySequence>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QWidget>

namespace qiv {

namespace {

using C = ShellCommand;

// One entry of a menu: a command's item, a separator, or an editing item.
struct Entry {
    enum class Kind { Command, Separator, Editing } kind;
    ShellCommand command = C::About;
    QString editingTitle{};
    const char* editingSlot = nullptr;
    QKeySequence::StandardKey editingKey = QKeySequence::UnknownKey;
};

Entry item(ShellCommand command) {
    return {Entry::Kind::Command, command};
}
Entry separator() {
    return {Entry::Kind::Separator};
}
Entry editing(const QString& title, const char* slot, QKeySequence::StandardKey key) {
    return {Entry::Kind::Editing, C::StandardEditing, title, slot, key};
}

std::vector<Entry> items(ShellMenu menu) {
    std::vector<Entry> entries;
    for (ShellCommand command : appDefinedCommands(menu)) entries.push_back(item(command));
    return entries;
}

// The menus' contents, grouped as the platform groups them.
std::vector<Entry> entries(ShellMenu menu) {
    switch (menu) {
    case ShellMenu::App:
        // Hiding or showing other programs' windows is the desktop's, not an
        // application's, on Linux: those two items are left out.
        return {item(C::About), item(C::CheckForUpdates), separator(), item(C::Settings), separator(),
                item(C::HideApp), separator(), item(C::Quit)};
    case ShellMenu::File:
        return {item(C::NewTab),   item(C::NewIncognitoWindow), separator(),       item(C::OpenLocation),
                item(C::FocusSearch), separator(),              item(C::CloseTab), item(C::CloseWindow),
                separator(),       item(C::Print),              item(C::SaveAsPDF)};
    case ShellMenu::Edit:
        // The focused text widget's own operations; find belongs to the page.
        return {editing(ShellStrings::editUndo(), "undo", QKeySequence::Undo),
                editing(ShellStrings::editRedo(), "redo", QKeySequence::Redo),
                separator(),
                editing(ShellStrings::editCut(), "cut", QKeySequence::Cut),
                editing(ShellStrings::editCopy(), "copy", QKeySequence::Copy),
                editing(ShellStrings::editPaste(), "paste", QKeySequence::Paste),
                editing(ShellStrings::editSelectAll(), "selectAll", QKeySequence::SelectAll)};
    case ShellMenu::View:
        return {item(C::ToggleSidebar), separator(),       item(C::ShowBrowser), item(C::ShowCollections),
                item(C::ShowVPN),       item(C::ShowMe),   separator(),          item(C::ZoomIn),
                item(C::ZoomOut),       item(C::ActualSize), separator(),        item(C::Reload),
                separator(),            item(C::EnterFullScreen)};
    case ShellMenu::History:
    case ShellMenu::Bookmarks:
    case ShellMenu::Connection:
    case ShellMenu::Help: return items(menu);
    case ShellMenu::Window:
        return {item(C::Minimize), item(C::ZoomWindow), separator(), item(C::Downloads), separator(),
                item(C::BringAllToFront)};
    }
    return {};
}

// The window-arrangement items, which act on the active window themselves.
void arrange(ShellCommand command, QWidget* window) {
    if (command == C::BringAllToFront) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible()) top->raise();
        }
        return;
    }
    if (!window) return;
    if (command == C::Minimize) window->showMinimized();
    if (command == C::ZoomWindow) window->isMaximized() ? window->showNormal() : window->showMaximized();
}

}  // namespace

ShellCommands::ShellCommands(ShellState& state, QWidget& mainWindow, Application application, QObject* parent)
    : QObject(parent), state_(state), mainWindow_(&mainWindow), application_(std::move(application)) {
    for (ShellCommand command : allShellCommands) {
        if (!isSystemProvided(command)) actions_[command] = makeAction(command);
    }
    // Not a menu item: the keys Linux browsers give a reload that skips the cache.
    reloadBypassingCache_ = new QAction(title(C::Reload), this);
    reloadBypassingCache_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_F5), QKeySequence(Qt::SHIFT | Qt::Key_F5)});
    reloadBypassingCache_->setShortcutContext(Qt::WindowShortcut);
    connect(reloadBypassingCache_, &QAction::triggered, this, &ShellCommands::reloadBypassingCache);
    mainWindow_->addAction(reloadBypassingCache_);
    buildMenus();
    refresh();
    connect(&state_, &ShellState::changed, this, &ShellCommands::refresh);
}

QAction* ShellCommands::makeAction(ShellCommand command) {
    auto* action = new QAction(title(command), this);
    QList<QKeySequence> keys;
    for (const ShellShortcut& key : shortcuts(command)) keys << key.keySequence();
    action->setShortcuts(keys);
    // Only the windows carrying the actions: a dialog's or another window's keys stay its own.
    // Quitting is the application's, from any of its windows (a guide or login window too).
    action->setShortcutContext(command == C::Quit ? Qt::ApplicationShortcut : Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, command] { run(command); });
    mainWindow_->addAction(action);
    return action;
}

void ShellCommands::buildMenus() {
    compactMenu_ = new QMenu(mainWindow_);
    for (ShellMenu menu : allShellMenus) {
        auto* qmenu = new QMenu(title(menu), mainWindow_);
        for (const Entry& entry : entries(menu)) {
            switch (entry.kind) {
            case Entry::Kind::Separator: qmenu->addSeparator(); break;
            case Entry::Kind::Command:
                if (QAction* own = action(entry.command)) {
                    qmenu->addAction(own);
                } else {
                    QAction* system = qmenu->addAction(title(entry.command));
                    const ShellCommand command = entry.command;
                    connect(system, &QAction::triggered, this, [this, command] {
                        arrange(command, application_.keyWindow ? application_.keyWindow() : nullptr);
                    });
                }
                break;
            case Entry::Kind::Editing: {
                QAction* edit = qmenu->addAction(entry.editingTitle);
                edit->setShortcut(QKeySequence(entry.editingKey));
                const char* slot = entry.editingSlot;
                connect(edit, &QAction::triggered, this, [slot] {
                    if (QWidget* focused = QApplication::focusWidget()) QMetaObject::invokeMethod(focused, slot);
                });
                break;
            }
            }
        }
        menus_.push_back(qmenu);
        compactMenu_->addMenu(qmenu);
    }
}

void ShellCommands::addTo(QWidget& window) {
    for (const auto& [command, action] : actions_) window.addAction(action);
    window.addAction(reloadBypassingCache_);
}

QAction* ShellCommands::action(ShellCommand command) const {
    const auto found = actions_.find(command);
    return found == actions_.end() ? nullptr : found->second;
}

QMenuBar* ShellCommands::makeMenuBar(QWidget* parent) const {
    auto* bar = new QMenuBar(parent);
    for (QMenu* menu : menus_) bar->addMenu(menu);
    return bar;
}

QMenuBar* ShellCommands::exportMenuBar(QWidget& window) const {
    QMenuBar* bar = makeMenuBar(&window);
    if (bar->isNativeMenuBar()) return bar;
    // In the window it would be a second bar over the title bar: the menu button serves instead.
    delete bar;
    return nullptr;
}

void ShellCommands::refresh() {
    for (const auto& [command, action] : actions_) {
        if (isConnectionCommand(command)) action->setEnabled(state_.connection() != nullptr);
        if (isSupportCommand(command)) action->setEnabled(state_.support() != nullptr);
    }
}

void ShellCommands::reloadBypassingCache() {
    ShellBrowserRouting* browser = state_.browser();
    if (browser && browser->reloadBypassingCacheOutsideMainWindow()) return;
    if (state_.modalHost().interceptsMenuCommand(C::Reload)) return;
    // As a plain reload: only a browser the user can see, so a key pressed on
    // another page never reloads (and empties) the hidden tab.
    if (state_.state().selection != SidebarDestination::Browser) return;
    if (browser) browser->reloadBypassingCache();
}

void ShellCommands::run(ShellCommand command) {
    if (ShellBrowserRouting* browser = state_.browser(); browser && browser->performOutsideMainWindow(command)) return;
    if (state_.modalHost().interceptsMenuCommand(command)) return;
    QWidget* keyWindow = application_.keyWindow ? application_.keyWindow() : nullptr;
    switch (command) {
    case C::HideApp: application_.hide(); return;
    case C::HideOthers:
    case C::ShowAll: return;  // other programs' windows are not ours to hide or show
    case C::Quit: application_.quit(); return;
    case C::CloseTab:
        if (state_.perform(command)) return;
        if (keyWindow) keyWindow->close();
        return;
    case C::CloseWindow:
        if (keyWindow) keyWindow->close();
        return;
    case C::EnterFullScreen: {
        // The key window when it carries our keys (an incognito window), else the main window.
        QWidget* window = keyWindow && keyWindow->actions().contains(action(command))
                              ? keyWindow
                              : (mainWindow_ ? mainWindow_->window() : nullptr);
        if (window) window->isFullScreen() ? window->showNormal() : window->showFullScreen();
        return;
    }
    default:
        if (state_.perform(command)) application_.showMainWindow();
        return;
    }
}

}  // namespace qiv
