#include "DataKit/Records/SpeedtestRecords.h"

#include "CoreKit/Log.h"
#include "DomainKit/Config/TokenCarryingURL.h"
#include "DomainKit/DomainError.h"

#include <algorithm>
#include <ostream>

namespace qiv {

SpeedtestUDPEchoDTO SpeedtestUDPEchoDTO::decode(const JSONObjectReader& reader) {
    SpeedtestUDPEchoDTO record;
    record.host = reader.required<std::string>("host");
    record.port = reader.required<std::int64_t>("port");
    return record;
}

SpeedtestServerDTO SpeedtestServerDTO::decode(const JSONObjectReader& reader) {
    SpeedtestServerDTO record;
    record.id = reader.required<std::string>("id");
    record.name = reader.required<std::string>("name");
    record.region = reader.required<std::string>("region");
    record.countryCode = reader.required<std::string>("countryCode");
    record.downloadUrl = reader.required<std::string>("downloadUrl");
    record.uploadUrl = reader.required<std::string>("uploadUrl");
    record.pingUrl = reader.required<std::string>("pingUrl");
    record.udpEcho = reader.optional<SpeedtestUDPEchoDTO>("udpEcho");
    record.token = reader.required<std::string>("token");
    record.udpKey = reader.optional<std::string>("udpKey");
    return record;
}

bool SpeedtestServerDTO::hasTokenSafeAddresses() const {
    return TokenCarryingURL::validated(downloadUrl) && TokenCarryingURL::validated(uploadUrl) &&
           TokenCarryingURL::validated(pingUrl);
}

SpeedtestServerListDTO SpeedtestServerListDTO::decode(const JSONObjectReader& reader) {
    SpeedtestServerListDTO record;
    record.downloadSec = reader.required<std::int64_t>("downloadSec");
    record.uploadSec = reader.required<std::int64_t>("uploadSec");
    record.maxBytes = reader.required<std::int64_t>("maxBytes");
    record.lossPackets = reader.required<std::int64_t>("lossPackets");
    record.expiresAt = reader.required<Date>("expiresAt");
    record.servers = reader.required<std::vector<SpeedtestServerDTO>>("servers");
    return record;
}

SpeedtestServerListDTO SpeedtestServerListDTO::checked() const {
    const bool sound = std::all_of(servers.begin(), servers.end(),
                                   [](const SpeedtestServerDTO& server) { return server.hasTokenSafeAddresses(); });
    if (!sound) throw DomainError::decoding();
    return *this;
}

std::ostream& operator<<(std::ostream& out, const SpeedtestServerDTO& record) {
    out << "SpeedtestServerDTO{id: " << record.id << ", name: " << record.name << ", region: " << record.region
        << ", countryCode: " << record.countryCode << ", downloadUrl: " << record.downloadUrl
        << ", uploadUrl: " << record.uploadUrl << ", pingUrl: " << record.pingUrl << ", udpEcho: ";
    if (record.udpEcho) {
        out << record.udpEcho->host << ':' << record.udpEcho->port;
    } else {
        out << "<none>";
    }
    return out << ", token: " << Log::redactedText << ", udpKey: " << (record.udpKey ? Log::redactedText : "<none>")
               << '}';
}

}  // namespace qiv
