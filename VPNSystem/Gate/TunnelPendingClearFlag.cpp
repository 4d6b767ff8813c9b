#include "VPNSystem/Gate/TunnelPendingClearFlag.h"

#include "CoreKit/Log.h"

namespace qiv {

bool SettingsPendingClearFlag::isPending() const {
    // QSettings hands a stored boolean back as "true"; a foreign value counts as not set.
    const auto value = settings_.string(key);
    return value && (*value == "true" || *value == "1");
}

void SettingsPendingClearFlag::set(bool pending) {
    const bool written = pending ? settings_.setString(key, "true") : settings_.remove(key);
    if (!written) {
        // The clear is then retried (flag stuck up) or not retried (flag lost) once
        // too often or too few; the tunnel program also drops an unvouched store at start.
        qCWarning(Log::vpn()).noquote() << QStringLiteral("无法在设置中记下待清除标记（%1）")
                                               .arg(pending ? QStringLiteral("设置") : QStringLiteral("移除"));
    }
}

}  // namespace qiv
