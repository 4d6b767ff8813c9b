#include "ShellFeature/State/MenuBarStatus.h"

namespace qiv {

QString statusText(MenuBarStatus status) {
    switch (status) {
        case MenuBarStatus::Disconnected: return QStringLiteral("未连接");
        case MenuBarStatus::Connecting: return QStringLiteral("正在连接…");
        case MenuBarStatus::Connected: return QStringLiteral("已连接");
        case MenuBarStatus::Failed: return QStringLiteral("连接失败");
    }
    return {};
}

QString accessibilityLabel(MenuBarStatus status) {
    return QStringLiteral("Qiv浏览器 · ") + statusText(status);
}

bool breathes(MenuBarStatus status) {
    return status == MenuBarStatus::Connecting;
}

MenuBarIconStyle iconStyle(MenuBarStatus status) {
    switch (status) {
        case MenuBarStatus::Disconnected: return MenuBarIconStyle::Dimmed;
        case MenuBarStatus::Connecting: return MenuBarIconStyle::HalfFilled;
        case MenuBarStatus::Connected: return MenuBarIconStyle::Filled;
        case MenuBarStatus::Failed: return MenuBarIconStyle::Slashed;
    }
    return MenuBarIconStyle::Dimmed;
}

}  // namespace qiv
