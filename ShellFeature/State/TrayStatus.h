#pragma once

#include "ShellFeature/State/TrayIconStyle.h"

#include <QtCore/QString>

#include <array>

namespace qiv {

// The VPN's state as the tray icon and panel show it.
enum class TrayStatus {
    Disconnected,
    Connecting,
    Connected,
    Failed,
};

inline constexpr std::array<TrayStatus, 4> allTrayStatuses{
    TrayStatus::Disconnected,
    TrayStatus::Connecting,
    TrayStatus::Connected,
    TrayStatus::Failed,
};

QString statusText(TrayStatus status);
// "Qiv浏览器 · " and the status text: the spoken description of the icon and the panel's header.
QString accessibilityLabel(TrayStatus status);
// Only while connecting: the status indicator pulses.
bool breathes(TrayStatus status);
TrayIconStyle iconStyle(TrayStatus status);

}  // namespace qiv
