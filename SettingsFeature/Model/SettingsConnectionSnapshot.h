#pragma once

#include "SettingsFeature/Values/SettingsProtectionScope.h"

#include <QtCore/QString>

namespace qiv {

// The VPN connection's facts as the settings page shows them.
struct SettingsConnectionSnapshot {
    bool connected = false;
    SettingsProtectionScope scope = SettingsProtectionScope::Rule;
    // The tunnel program is approved and the VPN configuration installed.
    bool authorized = false;

    QString hideRealIPStatus() const;
    QString dnsStatus() const;

    bool operator==(const SettingsConnectionSnapshot&) const = default;
};

}  // namespace qiv
