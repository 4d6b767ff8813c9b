#include "TunnelSupport/Loader/TunnelStartConfigLoader.h"

#include "TunnelSupport/tests/PayloadSamples.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qiv {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using TunnelConfigTransport::ResolveError;
namespace Transport = TunnelConfigTransport;

const std::string tunnelStartConfigLoaderIdA = "7d4f2c1e-0a9b-4c3d-8e7f-112233445566";
const std::string tunnelStartConfigLoaderIdB = "0b6a5e4d-3c2b-4a19-8f7e-665544332211";
constexpr const char* tunnelStartConfigLoaderRunnable =
    R"({"inbounds":[{"port":0,"protocol":"tun","tag":"tun-in"}],"outbounds":[{"protocol":"freedom","tag":"direct"}]})";

Bytes tunnelStartConfigLoaderPayloadBytes(const std::string& configId,
                                          const char* kernelConfig = tunnelStartConfigLoaderRunnable) {
    SharedTunnelConfig config = samples::validConfig(configId);
    config.xrayConfigJSON = kernelConfig;
    return TunnelConfigPayload::make(config, samples::at("2024-05-01T10:00:00Z")).encoded();
}

json vouchFor(const std::string& configId, const std::optional<Bytes>& handedOver) {
    return Transport::providerConfiguration(TunnelProviderMeta(
        2, configId, handedOver ? std::optional(TunnelProviderMeta::digest(*handedOver)) : std::nullopt));
}

class TunnelStartConfigLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.valid());
        markers.save(TunnelDisconnectMarker::make(TunnelDisconnectMarker::Kind::Invalid,
                                                  samples::validConfig(tunnelStartConfigLoaderIdA),
                                                  samples::at("2024-05-01T10:00:00Z")));
    }
    std::optional<ResolveError> failure(const std::optional<TunnelStartOptions>& options,
                                        const std::optional<json>& provider) {
        try {
            loader.load(options, provider);
        } catch (const ResolveError& error) {
            return error;
        }
        return std::nullopt;
    }
    bool markerPresent() { return fs::exists(markers.fileURL()); }

    test::TemporaryFolder temp;
    RootTunnelConfigStore store{temp.path() / "root", ::geteuid(), [n = 0]() mutable { return std::to_string(++n); }};
    TunnelDisconnectMarkerStore markers{temp.path() / "state"};
    std::vector<std::string> reports;
    TunnelStartConfigLoader loader{store, &markers, [this](const std::string& text) { reports.push_back(text); }};
};

TEST_F(TunnelStartConfigLoaderTest, NoVouchedSessionEmptiesTheStore) {
    struct Case {
        std::optional<json> provider;
        std::string reason;
    };
    const Case cases[] = {
        {std::nullopt, "providerConfiguration 没有 meta"},
        {json::object(), "providerConfiguration 没有 meta"},
        {TunnelProviderMeta::providerConfiguration({}, {}), "meta 没有 configId（会话已结束）"},
    };
    for (const Case& c : cases) {
        store.save(tunnelStartConfigLoaderPayloadBytes(tunnelStartConfigLoaderIdA));
        markers.save(TunnelDisconnectMarker::make(TunnelDisconnectMarker::Kind::Invalid,
                                                  samples::validConfig(tunnelStartConfigLoaderIdA),
                                                  samples::at("2024-05-01T10:00:00Z")));
        reports.clear();
        EXPECT_EQ(
            failure(Transport::startOptionsCarrying(tunnelStartConfigLoaderPayloadBytes(tunnelStartConfigLoaderIdA)),
                    c.provider),
            ResolveError::missing());
        EXPECT_EQ(store.load(), std::nullopt) << c.reason;
        EXPECT_FALSE(markerPresent()) << c.reason;
        EXPECT_EQ(reports, std::vector<std::string>{c.reason + "：已删除 root 存储中的连接配置"});
    }
}

TEST_F(TunnelStartConfigLoaderTest, AStoreThatCannotBeEmptiedKeepsTheMarker) {
    // A folder the store must refuse: a symbolic link.
    fs::create_directory(temp.path() / "real");
    fs::create_directory_symlink(temp.path() / "real", temp.path() / "root");
    EXPECT_EQ(failure(std::nullopt, std::nullopt), ResolveError::missing());
    EXPECT_TRUE(markerPresent());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "providerConfiguration 没有 meta：删除 root 存储失败：连接配置目录不安全：是符号链接");
}

TEST_F(TunnelStartConfigLoaderTest, ChoiceTable) {
    const Bytes a = tunnelStartConfigLoaderPayloadBytes(tunnelStartConfigLoaderIdA);
    const Bytes b = tunnelStartConfigLoaderPayloadBytes(tunnelStartConfigLoaderIdB);
    const Bytes refused =
        tunnelStartConfigLoaderPayloadBytes(tunnelStartConfigLoaderIdA, R"({"outbounds":[{"protocol":"freedom"}]})");
    const std::string written = "options 带来的连接配置（摘要与 meta 一致）已写入 root 存储（配置服务不可用时的退路）";
    struct Case {
        const char* name;
        std::optional<Bytes> stored;
        std::optional<TunnelStartOptions> options;
        json provider;
        std::optional<TunnelConfigSource> source;  // else an error
        std::optional<std::string> error;
        std::optional<Bytes> storedAfter;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"payload in the options is kept",
         std::nullopt,
         Transport::startOptionsCarrying(a),
         vouchFor(tunnelStartConfigLoaderIdA, a),
         TunnelConfigSource::StartOptions,
         {},
         a,
         {written}},
        {"options replace an older stored payload",
         b,
         Transport::startOptionsCarrying(a),
         vouchFor(tunnelStartConfigLoaderIdA, a),
         TunnelConfigSource::StartOptions,
         {},
         a,
         {written}},
        {"id only, matching the store",
         a,
         Transport::startOptions(tunnelStartConfigLoaderIdA),
         vouchFor(tunnelStartConfigLoaderIdA, std::nullopt),
         TunnelConfigSource::RootStore,
         {},
         a,
         {}},
        {"no options, store vouched for",
         a,
         std::nullopt,
         vouchFor(tunnelStartConfigLoaderIdA, std::nullopt),
         TunnelConfigSource::RootStore,
         {},
         a,
         {}},
        {"store holds another id",
         b,
         std::nullopt,
         vouchFor(tunnelStartConfigLoaderIdA, std::nullopt),
         {},
         "error",
         b,
         {}},
        {"options payload breaks the kernel policy",
         b,
         Transport::startOptionsCarrying(refused),
         vouchFor(tunnelStartConfigLoaderIdA, refused),
         {},
         "内核配置没有 tun 入站",
         b,
         {}},
    };
    for (const Case& c : cases) {
        store.clear();
        if (c.stored) store.save(*c.stored);
        reports.clear();
        std::optional<ResolvedTunnelConfig> resolved;
        std::optional<ResolveError> error;
        try {
            resolved = loader.load(c.options, c.provider);
        } catch (const ResolveError& e) {
            error = e;
        }
        if (c.source) {
            ASSERT_TRUE(resolved) << c.name << ": " << (error ? error->description() : "");
            EXPECT_EQ(resolved->source, *c.source) << c.name;
        } else {
            ASSERT_TRUE(error) << c.name;
            if (*c.error != "error") {
                EXPECT_EQ(error->kind(), ResolveError::Kind::Rejected) << c.name;
                EXPECT_EQ(error->source(), TunnelConfigSource::StartOptions) << c.name;
                ASSERT_TRUE(error->payloadError()) << c.name;
                EXPECT_EQ(error->payloadError()->kind(), TunnelConfigPayloadError::Kind::InvalidConfig) << c.name;
                EXPECT_NE(error->description().find(*c.error), std::string::npos) << error->description();
            }
        }
        EXPECT_EQ(store.load(), c.storedAfter) << c.name;
        EXPECT_EQ(reports, c.reports) << c.name;
        EXPECT_TRUE(markerPresent()) << c.name << ": only emptying the store removes the marker";
    }
}

TEST_F(TunnelStartConfigLoaderTest, StoreFailuresDoNotStopAVouchedStart) {
    const Bytes a = tunnelStartConfigLoaderPayloadBytes(tunnelStartConfigLoaderIdA);
    // An unreadable store (open to others) is reported; the options still run
    // and their payload replaces it.
    store.save(tunnelStartConfigLoaderPayloadBytes(tunnelStartConfigLoaderIdB));
    fs::permissions(store.fileURL(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto resolved = loader.load(Transport::startOptionsCarrying(a), vouchFor(tunnelStartConfigLoaderIdA, a));
    EXPECT_EQ(resolved.source, TunnelConfigSource::StartOptions);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], "读取 root 存储失败：连接配置文件不安全：组或其他用户有权限");
    EXPECT_EQ(store.load(), a);

    // A store that cannot be written: the start still runs, with the report.
    reports.clear();
    store.clear();
    fs::create_directories(store.fileURL() / "in-the-way");
    const auto again = loader.load(Transport::startOptionsCarrying(a), vouchFor(tunnelStartConfigLoaderIdA, a));
    EXPECT_EQ(again.source, TunnelConfigSource::StartOptions);
    ASSERT_EQ(reports.size(), 2u) << "the read report, then the write report";
    EXPECT_EQ(reports[1].rfind("options 带来的连接配置写入 root 存储失败（本次仍可连接，系统发起的重连会失败）：", 0),
              0u)
        << reports[1];
}

}  // namespace
}  // namespace qiv
