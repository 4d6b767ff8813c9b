#pragma once

#include <QtCore/QString>

#include <optional>

namespace qiv {

// The sidebar's account card; the account and VPN bridges write it.
struct ShellAccountSummary {
    QString displayName;
    std::optional<QString> statusLine;

    // Before any account is known and while none is signed in.
    static const ShellAccountSummary& placeholder();

    bool operator==(const ShellAccountSummary&) const = default;
};

}  // namespace qiv
