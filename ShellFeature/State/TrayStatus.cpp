#include "ShellFeature/State/TrayStatus.h"

#include "ShellFeature/Texts/ShellStrings.h"

namespace qiv {

QString statusText(TrayStatus status) {
    switch (status) {
        case TrayStatus::Disconnected: return ShellStrings::trayDisconnected();
        case TrayStatus::Connecting: return ShellStrings::trayConnecting();
        case TrayStatus::Connected: return ShellStrings::trayConnected();
        case TrayStatus::Failed: return ShellStrings::trayFailed();
    }
    return {};
}

QString accessibilityLabel(TrayStatus status) {
    return ShellStrings::trayTooltipPrefix() + statusText(status);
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
