#include "SettingsFeature/About/DiagnosticsReport.h"

#include "DomainKit/Operations/OperationsPolicy.h"

#include <nlohmann/json.hpp>

namespace qiv {

std::string DiagnosticsReport::text(std::string_view appVersion, std::string_view appBuild,
                                    std::string_view osVersion, const DiagnosticsSnapshot& snapshot,
                                    std::size_t maxCodePoints) {
    // nlohmann's object keeps its keys sorted and leaves slashes unescaped.
    nlohmann::json report = nlohmann::json::object();
    report["version"] = std::string(appVersion);
    report["build"] = std::string(appBuild);
    report["platform"] = platform;
    report["os_version"] = std::string(osVersion);
    report["vpn_state"] = snapshot.vpnState;
    if (snapshot.vpnAuthorized) report["vpn_authorized"] = *snapshot.vpnAuthorized;
    if (snapshot.lastErrorCode && !snapshot.lastErrorCode->empty()) report["last_error_code"] = *snapshot.lastErrorCode;
    std::string written;
    try {
        written = report.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        written = "{}";
    }
    return OperationsPolicy::clip(written, maxCodePoints);
}

}  // namespace qiv
