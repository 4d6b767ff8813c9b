#include "TunnelSupport/Payload/TunnelConfigTransport.h"

#include "TunnelSupport/tests/PayloadSamples.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace qiv {
namespace {

using json = nlohmann::json;
using TunnelConfigTransport::ResolveError;
namespace Transport = TunnelConfigTransport;

const std::string idA = "7d4f2c1e-0a9b-4c3d-8e7f-112233445566";
const std::string idB = "0b6a5e4d-3c2b-4a19-8f7e-665544332211";

Bytes tunnelConfigTransportPayloadBytes(const std::string& configId) {
    return TunnelConfigPayload::make(samples::validConfig(configId), samples::at("2024-05-01T10:00:00Z")).encoded();
}

json providerFor(const std::string& configId, const std::optional<Bytes>& handedOver) {
    return Transport::providerConfiguration(TunnelProviderMeta(
        2, configId, handedOver ? std::optional(TunnelProviderMeta::digest(*handedOver)) : std::nullopt));
}

TEST(TunnelProviderMeta, DigestNeedsAnIdAndTheDictionaryLeavesOutWhatIsAbsent) {
    const TunnelProviderMeta orphan(2, std::nullopt, std::string(64, 'a'));
    EXPECT_FALSE(orphan.payloadSHA256());
    EXPECT_EQ(orphan.dictionary(), json({{"formatVersion", 2}}));
    const TunnelProviderMeta full(2, idA, std::string(64, 'b'));
    EXPECT_EQ(full.dictionary(),
              json({{"formatVersion", 2}, {"configId", idA}, {"payloadSHA256", std::string(64, 'b')}}));
    EXPECT_EQ(std::string(TunnelProviderMeta::key), "com.veltrasso.tunnel-meta");
}

TEST(TunnelProviderMeta, ReadingTable) {
    const std::string digest(64, 'c');
    struct Case {
        const char* name;
        std::optional<json> configuration;
        std::optional<TunnelProviderMeta> expected;
    };
    const auto meta = [](const json& entry) { return json{{TunnelProviderMeta::key, entry}}; };
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt},
        {"no key", json{{"other", 1}}, std::nullopt},
        {"not a map", meta("x"), std::nullopt},
        {"no version", meta({{"configId", idA}}), std::nullopt},
        {"version as text", meta({{"formatVersion", "2"}, {"configId", idA}}), std::nullopt},
        {"version as a fraction", meta({{"formatVersion", 2.5}}), std::nullopt},
        {"full", meta({{"formatVersion", 2}, {"configId", idA}, {"payloadSHA256", digest}}),
         TunnelProviderMeta(2, idA, digest)},
        {"id with a space drops the digest too",
         meta({{"formatVersion", 2}, {"configId", "a b"}, {"payloadSHA256", digest}}),
         TunnelProviderMeta(2, std::nullopt, std::nullopt)},
        {"id as a number", meta({{"formatVersion", 2}, {"configId", 5}}),
         TunnelProviderMeta(2, std::nullopt, std::nullopt)},
        {"uppercase digest", meta({{"formatVersion", 2}, {"configId", idA}, {"payloadSHA256", std::string(64, 'C')}}),
         TunnelProviderMeta(2, idA, std::nullopt)},
        {"63 digits", meta({{"formatVersion", 2}, {"configId", idA}, {"payloadSHA256", std::string(63, 'c')}}),
         TunnelProviderMeta(2, idA, std::nullopt)},
        {"another version", meta({{"formatVersion", 7}}), TunnelProviderMeta(7, std::nullopt, std::nullopt)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TunnelProviderMeta::read(c.configuration), c.expected) << c.name;
    }
}

TEST(TunnelProviderMeta, NewProviderConfigurationKeepsOnlyTheMetaKey) {
    const json current{{"leftover", "x"},
                       {TunnelProviderMeta::key, {{"formatVersion", 2}, {"configId", idA}, {"extra", true}}}};
    EXPECT_EQ(TunnelProviderMeta::providerConfiguration(current, std::nullopt),
              json({{TunnelProviderMeta::key, {{"formatVersion", 2}, {"configId", idA}}}}));
    EXPECT_EQ(TunnelProviderMeta::providerConfiguration(json{{"leftover", "x"}}, std::nullopt),
              json({{TunnelProviderMeta::key, {{"formatVersion", 2}}}}));
    EXPECT_EQ(TunnelProviderMeta::providerConfiguration(current, TunnelProviderMeta(2, idB, std::nullopt)),
              json({{TunnelProviderMeta::key, {{"formatVersion", 2}, {"configId", idB}}}}));

    json saved{{"leftover", 1}};
    Transport::store(TunnelProviderMeta(2, idA, std::nullopt), saved);
    EXPECT_EQ(saved, json({{TunnelProviderMeta::key, {{"formatVersion", 2}, {"configId", idA}}}}));
}

TEST(TunnelConfigTransport, StartOptionsCarryOneEntry) {
    EXPECT_EQ(Transport::startOptions(idA), (TunnelStartOptions{{"com.veltrasso.tunnel-config-id", idA}}));
    EXPECT_EQ(Transport::startOptionsCarrying(Bytes{1, 2}),
              (TunnelStartOptions{{"com.veltrasso.tunnel-config", Bytes{1, 2}}}));
}

TEST(TunnelConfigTransport, ResolutionTable) {
    const Bytes a = tunnelConfigTransportPayloadBytes(idA);
    const Bytes b = tunnelConfigTransportPayloadBytes(idB);
    const Bytes version1 = [] {
        const Bytes original = tunnelConfigTransportPayloadBytes(idA);
        json wire = json::parse(std::string(original.begin(), original.end()));
        wire["version"] = 1;
        const std::string text = wire.dump();
        return Bytes(text.begin(), text.end());
    }();
    struct Case {
        const char* name;
        std::optional<TunnelStartOptions> options;
        std::optional<json> provider;
        std::optional<Bytes> stored;
        // Either an error or the source of the result.
        std::optional<ResolveError> error;
        std::optional<TunnelConfigSource> source;
    };
    const json vouchA = providerFor(idA, a);
    const json idOnlyA = providerFor(idA, std::nullopt);
    const Case cases[] = {
        {"no metadata", Transport::startOptionsCarrying(a), std::nullopt, a, ResolveError::missing(), {}},
        {"metadata without id", {}, TunnelProviderMeta::providerConfiguration({}, {}), a, ResolveError::missing(), {}},
        {"metadata version as text",
         {},
         json{{TunnelProviderMeta::key, {{"formatVersion", "2"}, {"configId", idA}}}},
         a,
         ResolveError::missing(),
         {}},
        {"payload in the options",
         Transport::startOptionsCarrying(a),
         vouchA,
         std::nullopt,
         {},
         TunnelConfigSource::StartOptions},
        {"payload as text",
         TunnelStartOptions{{Transport::payloadKey, std::string("{}")}},
         vouchA,
         a,
         ResolveError::rejected(TunnelConfigSource::StartOptions, TunnelConfigPayloadError::invalidValueType()),
         {}},
        {"payload without digest", Transport::startOptionsCarrying(a), idOnlyA, a, ResolveError::unconfirmed(), {}},
        {"payload with another digest", Transport::startOptionsCarrying(b), vouchA, a, ResolveError::unconfirmed(), {}},
        {"vouched payload of another id",
         Transport::startOptionsCarrying(b),
         providerFor(idA, b),
         a,
         ResolveError::stale(),
         {}},
        {"both keys: the payload decides",
         TunnelStartOptions{{Transport::payloadKey, a}, {Transport::configIdKey, idB}},
         vouchA,
         std::nullopt,
         {},
         TunnelConfigSource::StartOptions},
        {"id only, nothing stored", Transport::startOptions(idA), idOnlyA, std::nullopt, ResolveError::missing(), {}},
        {"id only, another stored", Transport::startOptions(idA), idOnlyA, b, ResolveError::stale(), {}},
        {"id only, matching store", Transport::startOptions(idA), idOnlyA, a, {}, TunnelConfigSource::RootStore},
        {"another id in the options", Transport::startOptions(idB), idOnlyA, a, ResolveError::stale(), {}},
        {"id as a number",
         TunnelStartOptions{{Transport::configIdKey, std::int64_t{5}}},
         idOnlyA,
         a,
         ResolveError::stale(),
         {}},
        {"empty options", TunnelStartOptions{}, idOnlyA, a, {}, TunnelConfigSource::RootStore},
        {"no options", std::nullopt, idOnlyA, a, {}, TunnelConfigSource::RootStore},
        {"stored payload of version 1",
         std::nullopt,
         idOnlyA,
         version1,
         ResolveError::rejected(TunnelConfigSource::RootStore, TunnelConfigPayloadError::unsupportedVersion(1, 2)),
         {}},
        {"stored garbage",
         std::nullopt,
         idOnlyA,
         Bytes{'x'},
         ResolveError::rejected(TunnelConfigSource::RootStore,
                                TunnelConfigPayloadError::malformed("缺少版本号或不是 JSON 对象")),
         {}},
    };
    for (const Case& c : cases) {
        try {
            const auto resolved = Transport::resolve(c.options, c.provider, c.stored);
            EXPECT_FALSE(c.error) << c.name << ": resolved";
            EXPECT_EQ(resolved.source, c.source) << c.name;
            EXPECT_EQ(resolved.payload.config.configId, idA) << c.name;
            EXPECT_EQ(resolved.shouldPersist(), resolved.source == TunnelConfigSource::StartOptions) << c.name;
        } catch (const ResolveError& error) {
            EXPECT_EQ(std::optional(error), c.error) << c.name << ": " << error.description();
        }
    }
}

TEST(TunnelConfigTransport, ResolveErrorTexts) {
    EXPECT_EQ(ResolveError::missing().description(), "没有连接配置：请回到 App 重新连接");
    EXPECT_EQ(ResolveError::stale().description(), "连接配置已更新：请回到 App 重新连接");
    EXPECT_EQ(ResolveError::unconfirmed().description(), "连接配置未经 App 确认：请回到 App 重新连接");
    EXPECT_EQ(ResolveError::rejected(TunnelConfigSource::StartOptions, TunnelConfigPayloadError::invalidValueType())
                  .description(),
              "startOptions 中的连接配置被拒绝：连接配置的值类型不对（应为二进制数据）");
    EXPECT_EQ(
        ResolveError::rejected(TunnelConfigSource::RootStore, TunnelConfigPayloadError::unsupportedVersion(1, 2))
            .description(),
        "rootStore 中的连接配置被拒绝：连接配置格式版本 1 不受支持（扩展支持 2），请更新 App 与系统扩展到同一版本");
}

}  // namespace
}  // namespace qiv
