#include "ShellFeature/State/TrayConnectionSummary.h"

namespace qiv {

TrayConnectionSummary TrayConnectionSummary::placeholder(TrayStatus status) {
    return TrayConnectionSummary{
        .status = status,
        .statusText = qiv::statusText(status),
        .isOn = status == TrayStatus::Connected,
        .isToggleEnabled = false,
        .flag = std::nullopt,
        .nodeTitle = QStringLiteral("自动极速"),
        .nodeSubtitle = std::nullopt,
    };
}

}  // namespace qiv
