#include "SettingsFeature/Model/SettingsConnectionSnapshot.h"

#include "SettingsFeature/Texts/SettingsStrings.h"

namespace qiv {

QString SettingsConnectionSnapshot::hideRealIPStatus() const {
    if (!connected) return SettingsStrings::protectionInactive();
    switch (scope) {
        case SettingsProtectionScope::Global: return QStringLiteral("已生效");
        case SettingsProtectionScope::Rule: return QStringLiteral("海外网站已生效");
        case SettingsProtectionScope::InboundCN: return QStringLiteral("国内服务已生效");
    }
    return {};
}

QString SettingsConnectionSnapshot::dnsStatus() const {
    if (!connected) return SettingsStrings::protectionInactive();
    return scope == SettingsProtectionScope::InboundCN ? QStringLiteral("国内服务已生效") : QStringLiteral("已生效");
}

}  // namespace qiv
