#include "SettingsFeature/About/DiagnosticsSnapshot.h"

#include "SettingsFeature/About/DiagnosticsErrorCode.h"

namespace qiv {

DiagnosticsSnapshot DiagnosticsSnapshot::make(std::string vpnState, std::optional<bool> vpnAuthorized,
                                              const std::optional<std::string>& lastErrorMessage) {
    std::optional<std::string> code;
    if (lastErrorMessage) code = DiagnosticsErrorCode::code(*lastErrorMessage);
    return DiagnosticsSnapshot{std::move(vpnState), vpnAuthorized, std::move(code)};
}

}  // namespace qiv
