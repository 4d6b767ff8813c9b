#pragma once

#include <QtCore/QString>

namespace qiv {

// The running application's version texts, as the about page shows them and
// the diagnostics report sends them.
struct SettingsAppInfo {
    QString version;
    QString build;
    // The system's version numbers joined by points ("12.5", "24.04").
    QString osVersion;

    bool operator==(const SettingsAppInfo&) const = default;
};

}  // namespace qiv
