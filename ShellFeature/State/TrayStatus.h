#pragma once

#include "ShellFeature/State/MenuBarIconStyle.h"

#include <QtCore/QString>

#include <array>

namespace qiv {

// The VPN's state as the tray icon and panel show it.
enum class MenuBarStatus {
    Disconnected,
    Connecting,
    Connected,
    Failed,
};

inline constexpr std::array<MenuBarStatus, 4> allMenuBarStatuses{
    MenuBarStatus::Disconnected,
    MenuBarStatus::Connecting,
    MenuBarStatus::Connected,
    MenuBarStatus::Failed,
};

QString statusText(MenuBarStatus status);
// "Qiv浏览器 · " and the status text: the spoken description of the icon and the panel's header.
QString accessibilityLabel(MenuBarStatus status);
// Only while connecting: the status indicator pulses.
bool breathes(MenuBarStatus status);
MenuBarIconStyle iconStyle(MenuBarStatus status);

}  // namespace qiv
