#pragma once

#include "ShellFeature/State/TrayStatus.h"

#include <QtCore/QString>

#include <optional>

namespace qiv {

// What the tray panel shows about the connection; the VPN model computes it.
struct TrayConnectionSummary {
    TrayStatus status = TrayStatus::Disconnected;
    QString statusText;
    bool isOn = false;             // the switch's position
    bool isToggleEnabled = false;  // whether the switch may be used now
    std::optional<QString> flag;   // the line's flag emoji
    QString nodeTitle;
    std::optional<QString> nodeSubtitle;

    // Before the VPN model has said anything: on only when connected, the switch disabled.
    static TrayConnectionSummary placeholder(TrayStatus status);

    bool operator==(const TrayConnectionSummary&) const = default;
};

}  // namespace qiv
