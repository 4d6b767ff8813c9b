#include "TunnelSupport/Service/TunnelConfigService.h"

#include "TunnelSupport/tests/PayloadSamples.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qiv {
namespace {

namespace fs = std::filesystem;

const std::string id = "7d4f2c1e-0a9b-4c3d-8e7f-112233445566";
constexpr const char* runnable =
    R"({"inbounds":[{"port":0,"protocol":"tun","tag":"tun-in"}],"outbounds":[{"protocol":"freedom","tag":"direct"}]})";

Bytes payloadBytes(const char* kernelConfig = runnable) {
    SharedTunnelConfig config = samples::validConfig(id);
    config.xrayConfigJSON = kernelConfig;
    return TunnelConfigPayload::make(config, samples::at("2024-05-01T10:00:00Z")).encoded();
}

class TunnelConfigServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.valid());
        markers.save(TunnelDisconnectMarker::make(TunnelDisconnectMarker::Kind::Retired, samples::validConfig(id),
                                                  samples::at("2024-05-01T10:00:00Z")));
    }
    bool markerPresent() { return fs::exists(markers.fileURL()); }

    test::TemporaryFolder temp;
    RootTunnelConfigStore store{temp.path() / "root", ::geteuid(), [n = 0]() mutable { return std::to_string(++n); }};
    TunnelDisconnectMarkerStore markers{temp.path() / "state"};
    std::vector<std::string> events;
    TunnelConfigService service{
        store, &markers, [this](const TunnelConfigPayload& p) { events.push_back("stored " + p.config.configId); },
        [this] { events.push_back("cleared"); }, "1.4.0(57)"};
};

TEST_F(TunnelConfigServiceTest, HandshakeAnswersTheVersion) {
    EXPECT_EQ(test::runTask(service.handshake()), "1.4.0(57)");
    EXPECT_EQ(test::runTask(service.handshake()), "1.4.0(57)") << "every peer gets the version, not only the first";
}

TEST_F(TunnelConfigServiceTest, StoresExactlyTheBytesReceived) {
    const Bytes sent = payloadBytes();
    test::LogCapture log;
    EXPECT_EQ(test::runTask(service.storeConfiguration(sent)), std::nullopt);
    EXPECT_EQ(store.load(), sent);
    EXPECT_EQ(events, std::vector<std::string>{"stored " + id});
    EXPECT_TRUE(log.contains(QString::fromStdString("配置服务：已写入连接配置：configId " + id + "，" +
                                                    std::to_string(sent.size()) + " 字节")));
    EXPECT_TRUE(markerPresent()) << "storing leaves the marker alone";
}

TEST_F(TunnelConfigServiceTest, Refusals) {
    const Bytes old = payloadBytes();
    store.save(old);
    struct Case {
        const char* name;
        Bytes payload;
        std::string replyStart;
    };
    const std::string tooLarge =
        "连接配置被拒绝：" + TunnelConfigPayloadError::payloadTooLarge(1048577, 1048576).description();
    const Case cases[] = {
        {"breaks the kernel policy", payloadBytes(R"({"outbounds":[{"protocol":"freedom"}]})"),
         "连接配置被拒绝：内核配置没有 tun 入站"},
        {"not a payload", Bytes{'{', '}'}, "连接配置被拒绝："},
        {"too large", Bytes(1048577, '{'), tooLarge},
    };
    for (const Case& c : cases) {
        events.clear();
        test::LogCapture log;
        const auto reply = service.store(c.payload);
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->rfind(c.replyStart, 0), 0u) << c.name << ": " << *reply;
        EXPECT_TRUE(events.empty()) << c.name;
        EXPECT_EQ(store.load(), old) << c.name << ": nothing written";
        EXPECT_TRUE(log.contains("配置服务：连接配置被拒绝：")) << c.name;
    }
}

TEST_F(TunnelConfigServiceTest, AFailedWriteIsReported) {
    fs::create_directory(temp.path() / "real");
    fs::create_directory_symlink(temp.path() / "real", temp.path() / "root");
    const auto reply = service.store(payloadBytes());
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "连接配置写入失败：连接配置目录不安全：是符号链接");
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(fs::is_empty(temp.path() / "real"));
}

TEST_F(TunnelConfigServiceTest, Clearing) {
    store.save(payloadBytes());
    EXPECT_TRUE(test::runTask(service.clearConfiguration()));
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_FALSE(markerPresent());
    EXPECT_EQ(events, std::vector<std::string>{"cleared"});

    TunnelConfigService withoutMarkers(store, nullptr, {}, {}, "v");
    EXPECT_TRUE(withoutMarkers.clear());

    // A store that cannot be cleared: false, the marker stays, no callback.
    markers.save(TunnelDisconnectMarker::make(TunnelDisconnectMarker::Kind::Retired, samples::validConfig(id),
                                              samples::at("2024-05-01T10:00:00Z")));
    events.clear();
    fs::create_directory(temp.path() / "real");
    fs::create_directory_symlink(temp.path() / "real", temp.path() / "linked");
    RootTunnelConfigStore linked(temp.path() / "linked", ::geteuid(), [] { return std::string("t"); });
    TunnelConfigService refusing(
        linked, &markers, {}, [this] { events.push_back("cleared"); }, "v");
    test::LogCapture log;
    EXPECT_FALSE(refusing.clear());
    EXPECT_TRUE(markerPresent());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.contains("配置服务：清除连接配置失败："));
}

struct CountingEndpoint : TunnelConfigListener::Endpoint {
    explicit CountingEndpoint(int& resumed) : resumed_(resumed) {}
    void resume() override { ++resumed_; }
    int& resumed_;
};

TEST_F(TunnelConfigServiceTest, ListenerStartsOnceAndChecksEveryPeer) {
    int made = 0, resumed = 0;
    const auto factory = [&] {
        ++made;
        return std::make_unique<CountingEndpoint>(resumed);
    };
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const auto requirement = TunnelPeerRequirement::make(::geteuid(), self);
    ASSERT_TRUE(requirement);
    TunnelConfigListener listener(factory, requirement, service);
    auto& first = listener.start();
    EXPECT_EQ(&listener.start(), &first);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(resumed, 1);

    const TunnelPeer us = TunnelPeer::ofProcess(::getpid(), ::geteuid());
    const auto expected = FileIdentity::of(self);
    EXPECT_EQ(listener.accept(us, expected), &service);
    EXPECT_EQ(listener.accept(us, expected), &service) << "one service for every connection";
    TunnelPeer stranger = us;
    stranger.uid = ::geteuid() + 1;
    EXPECT_EQ(listener.accept(stranger, expected), nullptr);
    EXPECT_EQ(listener.accept(us, std::nullopt), nullptr) << "no expected program refuses everyone";

    TunnelConfigListener open(factory, std::nullopt, service);
    test::LogCapture log;
    open.start();
    EXPECT_EQ(resumed, 2) << "runs without a requirement";
    EXPECT_EQ(open.accept(us, expected), nullptr);
    EXPECT_TRUE(log.contains("拒绝配置服务连接：没有可用的调用方要求"));
}

}  // namespace
}  // namespace qiv
