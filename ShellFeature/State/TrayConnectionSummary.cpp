#include "ShellFeature/State/TrayConnectionSummary.h"

#include "ShellFeature/Texts/ShellStrings.h"

namespace qiv {

TrayConnectionSummary TrayConnectionSummary::placeholder(TrayStatus status) {
    return TrayConnectionSummary{
        .status = status,
        .statusText = qiv::statusText(status),
        .isOn = status == TrayStatus::Connected,
        .isToggleEnabled = false,
        .flag = std::nullopt,
        .nodeTitle = ShellStrings::autoFastest(),
        .nodeSubtitle = std::nullopt,
    };
}

}  // namespace qiv
