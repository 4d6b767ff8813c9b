#include "ShellFeature/State/TrayStatus.h"

namespace qiv {

QString statusText(TrayStatus status) {
    switch (status) {
        case TrayStatus::Disconnected: return QStringLiteral("未连接");
        case TrayStatus::Connecting: return QStringLiteral("正在连接…");
        case TrayStatus::Connected: return QStringLiteral("已连接");
        case TrayStatus::Failed: return QStringLiteral("连接失败");
    }
    return {};
}

QString accessibilityLabel(TrayStatus status) {
    return QStringLiteral("Qiv浏览器 · ") + statusText(status);
}

bool breathes(TrayStatus status) {
    return status == TrayStatus::Connecting;
}

TrayIconStyle iconStyle(TrayStatus status) {
    switch (status) {
        case TrayStatus::Disconnected: return TrayIconStyle::Dimmed;
        case TrayStatus::Connecting: return TrayIconStyle::HalfFilled;
        case TrayStatus::Connected: return TrayIconStyle::Filled;
        case TrayStatus::Failed: return TrayIconStyle::Slashed;
    }
    return TrayIconStyle::Dimmed;
}

}  // namespace qiv
