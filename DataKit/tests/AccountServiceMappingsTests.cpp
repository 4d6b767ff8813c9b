#include "DataKit/Mappings/AccountServiceMappings.h"

#include "DomainKit/DomainError.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace qiv {
namespace {

const Date kAccountServiceMappingsCreated = dateFromUnixMilliseconds(1'709'210'096'789);  // 2024-02-29T12:34:56.789Z
const Date kActive = dateFromUnixMilliseconds(1'717'171'717'171);
const Date kServerTime = dateFromUnixMilliseconds(1'720'000'000'000);

// --- Account -----------------------------------------------------------------

UserProfileDTO profileRecord(std::string status) {
    UserProfileDTO record;
    record.uid = "u-1";
    record.displayId = "D-1";
    record.email = "a@b.c";
    record.emailBound = true;
    record.status = std::move(status);
    record.createdAt = kAccountServiceMappingsCreated;
    return record;
}

TEST(AccountServiceMappings, OnlyTheExactWordBannedBansAProfile) {
    const std::pair<std::string, UserProfile::Status> table[] = {
        {"banned", UserProfile::Status::Banned},  {"active", UserProfile::Status::Active},
        {"", UserProfile::Status::Active},        {"Banned", UserProfile::Status::Active},
        {"BANNED", UserProfile::Status::Active},  {" banned", UserProfile::Status::Active},
        {"banned ", UserProfile::Status::Active}, {"frozen", UserProfile::Status::Active},
    };
    for (const auto& [word, status] : table) {
        EXPECT_EQ(toDomain(profileRecord(word)).status, status) << '"' << word << '"';
    }
}

TEST(AccountServiceMappings, ProfileCopiesItsFieldsAndDropsThePin) {
    UserProfileDTO record = profileRecord("active");
    record.pinned = PinnedScopeDTO{"node", "n-1", "SG", std::nullopt};
    const UserProfile profile = toDomain(record);
    EXPECT_EQ(profile,
              (UserProfile{"u-1", "D-1", "a@b.c", true, UserProfile::Status::Active, kAccountServiceMappingsCreated}));

    const UserProfileDTO back = fromDomain(profile);
    EXPECT_EQ(back.pinned, std::nullopt);
    record.pinned.reset();
    EXPECT_EQ(back, record);
}

TEST(AccountServiceMappings, ProfileWritesItsStatusWordAndKeepsAbsentFieldsAbsent) {
    const std::pair<UserProfile::Status, std::string> table[] = {
        {UserProfile::Status::Active, "active"},
        {UserProfile::Status::Banned, "banned"},
    };
    for (const auto& [status, word] : table) {
        const UserProfile profile{"u-2", std::nullopt, std::nullopt, false, status, kAccountServiceMappingsCreated};
        const UserProfileDTO record = fromDomain(profile);
        EXPECT_EQ(record.status, word);
        EXPECT_EQ(record.displayId, std::nullopt);
        EXPECT_EQ(record.email, std::nullopt);
        EXPECT_EQ(toDomain(record), profile);
    }
}

DeviceDTO deviceRecord(std::string id, bool current) {
    DeviceDTO record;
    record.deviceId = std::move(id);
    record.platform = "macos";
    record.model = " MacBookPro18,1 ";  // taken as sent, not trimmed
    record.osVersion = "14.4";
    record.appVersion = "2.3.0";
    record.lastActiveAt = kActive;
    record.createdAt = kAccountServiceMappingsCreated;
    record.isCurrent = current;
    return record;
}

TEST(AccountServiceMappings, DevicesKeepEveryFieldAndTheServerOrder) {
    DeviceListDTO record;
    record.devices = {deviceRecord("d-2", false), deviceRecord("d-1", true)};
    record.deviceLimit = 3;
    const DeviceList list = toDomain(record);
    ASSERT_EQ(list.devices.size(), 2u);
    EXPECT_EQ(list.devices[0], (Device{"d-2", "macos", " MacBookPro18,1 ", "14.4", "2.3.0", kActive,
                                       kAccountServiceMappingsCreated, false}));
    EXPECT_EQ(list.devices[1].deviceId, "d-1");
    EXPECT_TRUE(list.devices[1].isCurrent);
    EXPECT_EQ(list.deviceLimit, 3);

    record.devices.clear();
    record.deviceLimit = 0;
    EXPECT_EQ(toDomain(record), (DeviceList{{}, 0}));
}

// --- Consent -----------------------------------------------------------------

TEST(AccountServiceMappings, ConsentsCrossBothWaysWhateverTheDocument) {
    for (const std::string doc : {"terms", "privacy", "vision_processing", "Privacy", "some_future_doc", ""}) {
        for (const bool granted : {true, false}) {
            const ConsentRecord consent{doc, "2024-06", granted, kAccountServiceMappingsCreated};
            const ConsentItemDTO record = fromDomain(consent);
            EXPECT_EQ(record.doc, doc);
            EXPECT_EQ(record.version, "2024-06");
            EXPECT_EQ(record.granted, granted);
            EXPECT_EQ(record.at, kAccountServiceMappingsCreated);
            EXPECT_EQ(toDomain(record), consent);
        }
    }
}

// --- Remote configuration ----------------------------------------------------

TEST(AccountServiceMappings, ConfigSnapshotLaysTheServerItemsOverTheDefaults) {
    ConfigSnapshotDTO record;
    record.etag = "v42";
    record.items = {
        {AppConfig::Key::telemetryEnabled, ConfigValue::fromBool(false)},
        {AppConfig::Key::registerOpen, ConfigValue::fromString("yes")},  // wrong kind, still replaces
        {"feature.not_yet_known", ConfigValue::fromInt(7)},
    };
    record.refreshIntervalSec = 900;
    record.serverTime = kServerTime;

    const AppConfig config = toDomain(record);
    EXPECT_EQ(config, AppConfig::resolved(record.items, "v42", 900));
    EXPECT_EQ(config.etag, std::optional<std::string>("v42"));
    EXPECT_EQ(config.refreshIntervalSec, 900);
    EXPECT_EQ(config.items.at(AppConfig::Key::telemetryEnabled), ConfigValue::fromBool(false));
    EXPECT_EQ(config.items.at(AppConfig::Key::registerOpen), ConfigValue::fromString("yes"));
    EXPECT_EQ(config.items.at("feature.not_yet_known"), ConfigValue::fromInt(7));
    EXPECT_EQ(config.items.at(AppConfig::Key::latestBuild),
              AppConfig::defaults().items.at(AppConfig::Key::latestBuild));
    EXPECT_EQ(config.items.size(), AppConfig::defaults().items.size() + 1);

    // The server time is not part of the configuration.
    ConfigSnapshotDTO later = record;
    later.serverTime = kServerTime + std::chrono::hours(5);
    EXPECT_EQ(toDomain(later), config);
}

TEST(AccountServiceMappings, EmptyConfigSnapshotGivesTheDefaultsWithItsTagAndInterval) {
    ConfigSnapshotDTO record;
    record.etag = "";
    record.refreshIntervalSec = -5;  // taken as sent; readers bound it
    record.serverTime = kServerTime;
    const AppConfig config = toDomain(record);
    EXPECT_EQ(config.items, AppConfig::defaults().items);
    EXPECT_EQ(config.etag, std::optional<std::string>(""));
    EXPECT_EQ(config.refreshIntervalSec, -5);
}

// --- Telemetry ---------------------------------------------------------------

TelemetryEvent event(std::optional<std::string> sessionId) {
    return TelemetryEvent("0f8fad5b-d9cb-469f-a165-70867728950e", TelemetryEvent::EventType::VpnConnectFail,
                          kAccountServiceMappingsCreated, std::move(sessionId), {});
}

TEST(AccountServiceMappings, EventSessionIdIsItsOwnElseTheFallback) {
    using Session = std::optional<std::string>;
    struct Row {
        Session own;
        Session fallback;
        Session expected;
    };
    const Row table[] = {
        {std::nullopt, "app-session", "app-session"},
        {"own-session", "app-session", "own-session"},
        {"own-session", std::nullopt, "own-session"},
        {std::nullopt, std::nullopt, std::nullopt},
        {"", "app-session", ""},  // an empty id is still the event's own
    };
    for (const auto& row : table) {
        EXPECT_EQ(fromDomain(event(row.own), row.fallback).sessionId, row.expected)
            << row.own.value_or("<none>") << " / " << row.fallback.value_or("<none>");
    }
}

TEST(AccountServiceMappings, EventCopiesIdTypeWordAndTime) {
    const ClientEventDTO record = fromDomain(event(std::nullopt), std::nullopt);
    EXPECT_EQ(record.eventId, "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(record.type, "vpn_connect_fail");
    EXPECT_EQ(record.ts, kAccountServiceMappingsCreated);
    EXPECT_TRUE(record.props.empty());

    for (const auto type : TelemetryEvent::allEventTypes()) {
        TelemetryEvent typed = event(std::nullopt);
        typed.type = type;
        EXPECT_EQ(fromDomain(typed, std::nullopt).type, toWire(type));
    }
    TelemetryEvent usage = event(std::nullopt);
    usage.type = TelemetryEvent::EventType::VpnUsage;
    EXPECT_EQ(fromDomain(usage, std::nullopt).type, "vpn_usage");
}

TEST(AccountServiceMappings, EventPropertiesKeepTheirCaseAndAreNotSanitizedAgain) {
    TelemetryEvent typed = event(std::nullopt);
    const std::string longText(300, 'x');
    typed.props = {
        {"error_code", std::string("3301")},
        {"duration_ms", std::int64_t{1234}},
        {"generation", std::numeric_limits<std::int64_t>::max()},
        {"query_length", 3.5},
        {"trigger", true},
        {"not_allowed", longText},  // assigned after construction: the event's rules no longer apply
    };
    const ClientEventDTO record = fromDomain(typed, std::nullopt);
    const std::map<std::string, EventPropValueDTO> expected = {
        {"error_code", EventPropValueDTO::fromString("3301")},
        {"duration_ms", EventPropValueDTO::fromInt(1234)},
        {"generation", EventPropValueDTO::fromInt(std::numeric_limits<std::int64_t>::max())},
        {"query_length", *EventPropValueDTO::fromDouble(3.5)},
        {"trigger", EventPropValueDTO::fromBool(true)},
        {"not_allowed", EventPropValueDTO::fromString(longText)},
    };
    EXPECT_EQ(record.props, expected);
    // Same payloads in another case are different values.
    EXPECT_NE(EventPropValueDTO::fromInt(1), EventPropValueDTO::fromBool(true));
    EXPECT_NE(EventPropValueDTO::fromInt(3), *EventPropValueDTO::fromDouble(3.0));
}

TEST(AccountServiceMappings, EventLeavesOutDoublesThatJSONCannotCarrySoTheBatchStillEncodes) {
    TelemetryEvent typed = event(std::nullopt);
    typed.props = {
        {"duration_ms", std::numeric_limits<double>::quiet_NaN()},
        {"generation", std::numeric_limits<double>::infinity()},
        {"query_length", -std::numeric_limits<double>::infinity()},
        {"trigger", std::string("manual")},
    };
    const ClientEventDTO record = fromDomain(typed, "s-1");
    const std::map<std::string, EventPropValueDTO> expected = {{"trigger", EventPropValueDTO::fromString("manual")}};
    EXPECT_EQ(record.props, expected);
    const std::string body = JSONCoding::encode(EventBatchDTO{{record}}, /*snakeCaseKeys=*/true);
    EXPECT_NE(body.find(R"("props":{"trigger":"manual"})"), std::string::npos) << body;
}

// --- Speed test --------------------------------------------------------------

SpeedtestServerDTO serverRecord(std::string id) {
    SpeedtestServerDTO record;
    record.id = std::move(id);
    record.name = "上海 1";
    record.region = "华东";
    record.countryCode = "CN";
    record.downloadUrl = "https://st1.example.com/download?size=25000000";
    record.uploadUrl = "https://st1.example.com/upload";
    record.pingUrl = "https://st1.example.com:8443/ping";
    record.udpEcho = SpeedtestUDPEchoDTO{"echo.example.com", 9000};
    record.token = "tok-secret";
    record.udpKey = "udp-secret";
    return record;
}

SpeedtestServerListDTO planRecord(std::vector<SpeedtestServerDTO> servers) {
    SpeedtestServerListDTO record;
    record.downloadSec = 10;
    record.uploadSec = 8;
    record.maxBytes = 5'000'000'000;  // beyond 32 bits
    record.lossPackets = 50;
    record.expiresAt = kServerTime;
    record.servers = std::move(servers);
    return record;
}

TEST(AccountServiceMappings, SpeedtestServerConvertsEveryField) {
    const auto server = toDomain(serverRecord("s-1"));
    ASSERT_TRUE(server.has_value());
    EXPECT_EQ(server->id, "s-1");
    EXPECT_EQ(server->name, "上海 1");
    EXPECT_EQ(server->region, "华东");
    EXPECT_EQ(server->countryCode, "CN");
    EXPECT_EQ(server->downloadURL, QUrl(QStringLiteral("https://st1.example.com/download?size=25000000")));
    EXPECT_EQ(server->uploadURL, QUrl(QStringLiteral("https://st1.example.com/upload")));
    EXPECT_EQ(server->pingURL, QUrl(QStringLiteral("https://st1.example.com:8443/ping")));
    EXPECT_EQ(server->udpEcho, (SpeedtestUDPEcho{"echo.example.com", 9000}));
    EXPECT_EQ(server->token, "tok-secret");
    EXPECT_EQ(server->udpKey, std::optional<std::string>("udp-secret"));
}

TEST(AccountServiceMappings, SpeedtestServerWithoutEchoOrKeyHasNone) {
    SpeedtestServerDTO record = serverRecord("s-1");
    record.udpEcho.reset();
    const auto withoutEcho = toDomain(record);
    ASSERT_TRUE(withoutEcho.has_value());
    EXPECT_EQ(withoutEcho->udpEcho, std::nullopt);
    EXPECT_EQ(withoutEcho->udpKey, std::optional<std::string>("udp-secret"));

    record.udpKey.reset();
    const auto withoutKey = toDomain(record);
    ASSERT_TRUE(withoutKey.has_value());
    EXPECT_EQ(withoutKey->udpKey, std::nullopt);
}

TEST(AccountServiceMappings, SpeedtestAddressThatIsNoURLFailsWithDecoding) {
    const std::string bad[] = {"",       "https://st1 example.com/x",      "https://st1.example.com/{x}",
                               "://st1", "https://st1.example.com:99999/", "https://st1.example.com/%zz"};
    for (std::string SpeedtestServerDTO::*field :
         {&SpeedtestServerDTO::downloadUrl, &SpeedtestServerDTO::uploadUrl, &SpeedtestServerDTO::pingUrl}) {
        for (const auto& text : bad) {
            SpeedtestServerDTO record = serverRecord("s-1");
            record.*field = text;
            try {
                toDomain(record);
                ADD_FAILURE() << '"' << text << "\" converted";
            } catch (const DomainError& error) {
                EXPECT_EQ(error.kind(), DomainError::Kind::Decoding) << text;
            }
        }
    }
}

TEST(AccountServiceMappings, SpeedtestServerIsLeftOutWhenAnAddressMayNotCarryItsToken) {
    const std::pair<std::string, bool> table[] = {
        {"https://st1.example.com/x", true},
        {"HTTPS://ST1.EXAMPLE.COM/x", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://LOCALHOST:8080/x", true},
        {"http://localhost:8080/x", true},
        {"http://[::1]:8080/x", true},
        {"http://st1.example.com/x", false},
        {"http://10.0.0.1/x", false},
        {"http://localhost.example.com/x", false},
        {"https://user:pw@st1.example.com/x", false},  // a credential in the address is not sent on
        {"ftp://st1.example.com/x", false},
        {"ws://st1.example.com/x", false},
        {"https:///x", false},
        {"/relative/path", false},
        {"st1.example.com/x", false},
    };
    for (std::string SpeedtestServerDTO::*field :
         {&SpeedtestServerDTO::downloadUrl, &SpeedtestServerDTO::uploadUrl, &SpeedtestServerDTO::pingUrl}) {
        for (const auto& [text, kept] : table) {
            SpeedtestServerDTO record = serverRecord("s-1");
            record.*field = text;
            EXPECT_EQ(toDomain(record).has_value(), kept) << text;
        }
    }
}

TEST(AccountServiceMappings, AnUnparsableAddressFailsEvenWhenAnEarlierOneIsInsecure) {
    SpeedtestServerDTO record = serverRecord("s-1");
    record.downloadUrl = "http://st1.example.com/x";
    record.pingUrl = "https://st1 example.com/";
    EXPECT_THROW(toDomain(record), DomainError);
}

TEST(AccountServiceMappings, SpeedtestPlanCopiesItsLimitsAndServersInOrder) {
    const SpeedtestServerList list = toDomain(planRecord({serverRecord("s-1"), serverRecord("s-2")}));
    EXPECT_EQ(list.downloadSec, 10);
    EXPECT_EQ(list.uploadSec, 8);
    EXPECT_EQ(list.maxBytes, 5'000'000'000);
    EXPECT_EQ(list.lossPackets, 50);
    EXPECT_EQ(list.expiresAt, kServerTime);
    ASSERT_EQ(list.servers.size(), 2u);
    EXPECT_EQ(list.servers[0].id, "s-1");
    EXPECT_EQ(list.servers[1].id, "s-2");

    EXPECT_TRUE(toDomain(planRecord({})).servers.empty());
}

TEST(AccountServiceMappings, SpeedtestPlanFailsWholeOnTheSecondServersBadUploadAddress) {
    SpeedtestServerDTO second = serverRecord("s-2");
    second.uploadUrl = "https://st2 example.com/upload";
    try {
        toDomain(planRecord({serverRecord("s-1"), second, serverRecord("s-3")}));
        ADD_FAILURE() << "plan converted";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), DomainError::Kind::Decoding);
    }
}

TEST(AccountServiceMappings, SpeedtestPlanLeavesOutInsecureServersAndKeepsTheOthersInOrder) {
    SpeedtestServerDTO insecure = serverRecord("s-2");
    insecure.pingUrl = "http://st2.example.com/ping";
    const SpeedtestServerList list = toDomain(planRecord({serverRecord("s-1"), insecure, serverRecord("s-3")}));
    ASSERT_EQ(list.servers.size(), 2u);
    EXPECT_EQ(list.servers[0].id, "s-1");
    EXPECT_EQ(list.servers[1].id, "s-3");

    EXPECT_TRUE(toDomain(planRecord({insecure})).servers.empty());
}

// --- Assist ------------------------------------------------------------------

// Every optional part filled, whatever the kind uses.
BrowserAssistRequest fullRequest(BrowserAssistKind kind) {
    return BrowserAssistRequest{kind, std::string("你好 / hello"), BrowserAssistTarget::Ja,
                                Bytes{0x89, 0x50, 0x4e, 0x47}, Bytes{0x52, 0x49, 0x46}};
}

TEST(AccountServiceMappings, AssistBodySendsOnlyWhatTheKindUses) {
    using Text = std::optional<std::string>;
    struct Row {
        BrowserAssistKind kind;
        std::string task;
        Text text;
        Text target;
        Text image;
        Text audio;
    };
    const Row table[] = {
        {BrowserAssistKind::Translate, "translate", "你好 / hello", "ja", std::nullopt, std::nullopt},
        {BrowserAssistKind::Vision, "vision", std::nullopt, std::nullopt, "iVBORw==", std::nullopt},
        {BrowserAssistKind::Support, "support", "你好 / hello", std::nullopt, std::nullopt, std::nullopt},
        {BrowserAssistKind::Transcribe, "transcribe", std::nullopt, std::nullopt, std::nullopt, "UklG"},
    };
    for (const auto& row : table) {
        const BrowserAssistRequestDTO record = fromDomain(fullRequest(row.kind));
        EXPECT_EQ(record.task, row.task);
        EXPECT_EQ(record.text, row.text) << row.task;
        EXPECT_EQ(record.target, row.target) << row.task;
        EXPECT_EQ(record.image, row.image) << row.task;
        EXPECT_EQ(record.audio, row.audio) << row.task;
    }
}

TEST(AccountServiceMappings, AssistTargetWordForEveryLanguage) {
    const std::pair<BrowserAssistTarget, std::string> table[] = {
        {BrowserAssistTarget::Zh, "zh"}, {BrowserAssistTarget::En, "en"}, {BrowserAssistTarget::Ja, "ja"},
        {BrowserAssistTarget::Ko, "ko"}, {BrowserAssistTarget::Fr, "fr"}, {BrowserAssistTarget::De, "de"},
        {BrowserAssistTarget::Es, "es"}, {BrowserAssistTarget::Ru, "ru"}, {BrowserAssistTarget::Vi, "vi"},
        {BrowserAssistTarget::Th, "th"}, {BrowserAssistTarget::Km, "km"},
    };
    for (const auto& [target, word] : table) {
        BrowserAssistRequest request{BrowserAssistKind::Translate, std::string("x"), target, std::nullopt,
                                     std::nullopt};
        EXPECT_EQ(fromDomain(request).target, std::optional<std::string>(word));
    }
}

TEST(AccountServiceMappings, AssistBodyLeavesOutWhatTheRequestLacks) {
    const BrowserAssistRequest bare[] = {
        {BrowserAssistKind::Translate, std::string("hi"), std::nullopt, std::nullopt, std::nullopt},
        {BrowserAssistKind::Vision, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {BrowserAssistKind::Support, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {BrowserAssistKind::Transcribe, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    const std::string bodies[] = {
        R"({"task":"translate","text":"hi"})",
        R"({"task":"vision"})",
        R"({"task":"support"})",
        R"({"task":"transcribe"})",
    };
    for (std::size_t i = 0; i < std::size(bare); ++i) {
        EXPECT_EQ(JSONCoding::encode(fromDomain(bare[i]), /*snakeCaseKeys=*/true), bodies[i]);
    }
}

TEST(AccountServiceMappings, AssistBytesTravelAsPaddedStandardBase64) {
    // 0xfb 0xff gives "+/8=": the standard alphabet with padding, not the URL-safe one.
    BrowserAssistRequest vision{BrowserAssistKind::Vision, std::nullopt, std::nullopt, Bytes{0xfb, 0xff}, std::nullopt};
    EXPECT_EQ(fromDomain(vision).image, std::optional<std::string>("+/8="));
    BrowserAssistRequest transcribe{BrowserAssistKind::Transcribe, std::nullopt, std::nullopt, std::nullopt,
                                    Bytes(100, 0xfb)};
    const auto audio = fromDomain(transcribe).audio;
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ(audio->size(), 136u);  // one line, no breaks
    EXPECT_EQ(audio->find('\n'), std::string::npos);
    EXPECT_EQ(audio->back(), '=');
}

}  // namespace
}  // namespace qiv
