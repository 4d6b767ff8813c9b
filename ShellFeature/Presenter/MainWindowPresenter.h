#pragma once

#include <functional>

namespace qiv {

// Brings the one main window forward from anywhere: at launch, on a reopen (a
// tray click or a second launch), and whenever a command, hotkey or clicked
// notification needs it. The opener comes later, from the main window's first
// view, so a launch check that arrives before it waits for it. Main thread.
class MainWindowPresenter {
public:
    // `isMainWindowVisible`: the main window exists, is shown and is not
    // minimised. `activate`: brings the application in front of others.
    MainWindowPresenter(std::function<bool()> isMainWindowVisible, std::function<void()> activate);

    // Shows, raises and activates the main window (building it when needed).
    // Replaces an earlier opener; runs a launch check that waited for one.
    void registerOpener(std::function<void()> open);

    // Opens and activates the main window; false, doing nothing, without an opener.
    bool show();
    // Opens the main window unless it is visible; without an opener, waits for one.
    void checkAtLaunch();
    // A reopen: brings the main window back unless it is visible itself (other
    // windows of ours do not count). False when it did so, true when it left it.
    bool handleReopen();

    bool canOpen() const { return static_cast<bool>(open_); }
    // Whether the launch check opened the main window.
    bool openedAtLaunch() const { return openedAtLaunch_; }

private:
    void runLaunchCheck();

    std::function<void()> open_;
    std::function<bool()> isMainWindowVisible_;
    std::function<void()> activate_;
    bool launchCheckPending_ = false;
    bool openedAtLaunch_ = false;
};

}  // namespace qiv
