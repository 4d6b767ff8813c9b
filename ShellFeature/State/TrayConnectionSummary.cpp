#include "ShellFeature/State/MenuBarConnectionSummary.h"

namespace qiv {

MenuBarConnectionSummary MenuBarConnectionSummary::placeholder(MenuBarStatus status) {
    return MenuBarConnectionSummary{
        .status = status,
        .statusText = qiv::statusText(status),
        .isOn = status == MenuBarStatus::Connected,
        .isToggleEnabled = false,
        .flag = std::nullopt,
        .nodeTitle = QStringLiteral("自动极速"),
        .nodeSubtitle = std::nullopt,
    };
}

}  // namespace qiv
