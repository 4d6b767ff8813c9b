#include "DataKit/Mappings/AccountServiceMappings.h"

#include "CoreKit/Base64.h"
#include "CoreKit/WordTable.h"
#include "DomainKit/DomainError.h"

#include <variant>

namespace qiv {
namespace {

constexpr std::string_view bannedWord = "banned";
constexpr std::string_view activeWord = "active";

constexpr WordTable<BrowserAssistKind, 4> assistTaskWords{{{
    {BrowserAssistKind::Translate, "translate"},
    {BrowserAssistKind::Vision, "vision"},
    {BrowserAssistKind::Support, "support"},
    {BrowserAssistKind::Transcribe, "transcribe"},
}}};
static_assert(assistTaskWords.isOneToOne());

// A server address as a URL; the plan is not usable when one does not parse.
QUrl parsedURL(const std::string& text) {
    QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (url.isEmpty() || !url.isValid()) {
        throw DomainError::decoding();
    }
    return url;
}

// None for a value the wire cannot carry (a double that is not finite).
std::optional<EventPropValueDTO> propValue(const TelemetryEvent::PropValue& value) {
    struct Convert {
        std::optional<EventPropValueDTO> operator()(const std::string& v) const {
            return EventPropValueDTO::fromString(v);
        }
        std::optional<EventPropValueDTO> operator()(std::int64_t v) const { return EventPropValueDTO::fromInt(v); }
        std::optional<EventPropValueDTO> operator()(double v) const { return EventPropValueDTO::fromDouble(v); }
        std::optional<EventPropValueDTO> operator()(bool v) const { return EventPropValueDTO::fromBool(v); }
    };
    return std::visit(Convert{}, value);
}

}  // namespace

UserProfile toDomain(const UserProfileDTO& record) {
    UserProfile profile;
    profile.uid = record.uid;
    profile.displayId = record.displayId;
    profile.email = record.email;
    profile.emailBound = record.emailBound;
    profile.status = record.status == bannedWord ? UserProfile::Status::Banned : UserProfile::Status::Active;
    profile.createdAt = record.createdAt;
    return profile;
}

UserProfileDTO fromDomain(const UserProfile& profile) {
    UserProfileDTO record;
    record.uid = profile.uid;
    record.displayId = profile.displayId;
    record.email = profile.email;
    record.emailBound = profile.emailBound;
    record.status = std::string(profile.status == UserProfile::Status::Banned ? bannedWord : activeWord);
    record.createdAt = profile.createdAt;
    return record;
}

Device toDomain(const DeviceDTO& record) {
    Device device;
    device.deviceId = record.deviceId;
    device.platform = record.platform;
    device.model = record.model;
    device.osVersion = record.osVersion;
    device.appVersion = record.appVersion;
    device.lastActiveAt = record.lastActiveAt;
    device.createdAt = record.createdAt;
    device.isCurrent = record.isCurrent;
    return device;
}

DeviceList toDomain(const DeviceListDTO& record) {
    DeviceList list;
    list.devices.reserve(record.devices.size());
    for (const auto& device : record.devices) {
        list.devices.push_back(toDomain(device));
    }
    list.deviceLimit = record.deviceLimit;
    return list;
}

ConsentRecord toDomain(const ConsentItemDTO& record) {
    return ConsentRecord{record.doc, record.version, record.granted, record.at};
}

ConsentItemDTO fromDomain(const ConsentRecord& consent) {
    return ConsentItemDTO{consent.doc, consent.version, consent.granted, consent.at};
}

AppConfig toDomain(const ConfigSnapshotDTO& record) {
    return AppConfig::resolved(record.items, record.etag, record.refreshIntervalSec);
}

ClientEventDTO fromDomain(const TelemetryEvent& event, const std::optional<std::string>& fallbackSessionId) {
    ClientEventDTO record;
    record.eventId = event.eventId;
    record.type = std::string(toWire(event.type));
    record.ts = event.ts;
    record.sessionId = event.sessionId ? event.sessionId : fallbackSessionId;
    for (const auto& [key, value] : event.props) {
        // Props can be reassigned after the event was built: skip what cannot be encoded.
        if (auto wire = propValue(value)) record.props.emplace(key, std::move(*wire));
    }
    return record;
}

std::optional<SpeedtestServer> toDomain(const SpeedtestServerDTO& record) {
    SpeedtestServer server;
    server.downloadURL = parsedURL(record.downloadUrl);
    server.uploadURL = parsedURL(record.uploadUrl);
    server.pingURL = parsedURL(record.pingUrl);
    // The same rule the record offers for refusing a whole plan; here it only
    // leaves this server out.
    if (!record.hasTokenSafeAddresses()) {
        return std::nullopt;
    }
    server.id = record.id;
    server.name = record.name;
    server.region = record.region;
    server.countryCode = record.countryCode;
    server.token = record.token;
    if (record.udpEcho) {
        server.udpEcho = SpeedtestUDPEcho{record.udpEcho->host, record.udpEcho->port};
    }
    server.udpKey = record.udpKey;
    return server;
}

SpeedtestServerList toDomain(const SpeedtestServerListDTO& record) {
    SpeedtestServerList list;
    list.downloadSec = record.downloadSec;
    list.uploadSec = record.uploadSec;
    list.maxBytes = record.maxBytes;
    list.lossPackets = record.lossPackets;
    list.expiresAt = record.expiresAt;
    list.servers.reserve(record.servers.size());
    for (const auto& serverRecord : record.servers) {
        if (auto server = toDomain(serverRecord)) {
            list.servers.push_back(std::move(*server));
        }
    }
    return list;
}

BrowserAssistRequestDTO fromDomain(const BrowserAssistRequest& request) {
    BrowserAssistRequestDTO record;
    record.task = std::string(assistTaskWords.word(request.kind));
    if (usesText(request.kind)) {
        record.text = request.text;
    }
    switch (request.kind) {
        case BrowserAssistKind::Translate:
            if (request.target) {
                record.target = std::string(toWire(*request.target));
            }
            break;
        case BrowserAssistKind::Vision:
            if (request.image) {
                record.image = Base64::encode(*request.image);
            }
            break;
        case BrowserAssistKind::Transcribe:
            if (request.audio) {
                record.audio = Base64::encode(*request.audio);
            }
            break;
        case BrowserAssistKind::Support: break;
    }
    return record;
}

}  // namespace qiv
