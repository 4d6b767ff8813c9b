#pragma once

#include "ShellFeature/Pages/DesignFrame.h"

#include <functional>

namespace qiv {

// What the tray panel's controls do; the application supplies them. Called on
// the main thread.
struct TrayPanelActions {
    std::function<void()> showMainWindow;
    std::function<void(DesignFrame)> open;
    std::function<void()> newTab;
    std::function<void()> quit;
    std::function<void()> toggleConnection;

    // Five closures that do nothing.
    static TrayPanelActions none() {
        return {[] {}, [](DesignFrame) {}, [] {}, [] {}, [] {}};
    }
};

}  // namespace qiv
