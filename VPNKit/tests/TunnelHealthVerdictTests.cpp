#include "VPNKit/Health/TunnelHealthCounter.h"
#include "VPNKit/Health/TunnelHealthNotifier.h"
#include "VPNKit/Health/TunnelHealthVerdictHandler.h"

#include "CoreKit/JSONCoding.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TemporaryFolder.h"
#include "VPNKit/Config/SharedTunnelConfig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qiv {
namespace {

using TunnelHealthVerdictOutcome = TunnelProbeOutcome;
using Verdict = TunnelHealthVerdict;

TEST(TunnelHealthCounter, CountsConsecutiveFailures) {
    const TunnelHealthVerdictOutcome R = TunnelHealthVerdictOutcome::rejected(),
                                     U = TunnelHealthVerdictOutcome::unreachable(),
                                     H = TunnelHealthVerdictOutcome::handshakeFailed(),
                                     P = TunnelHealthVerdictOutcome::passed(20),
                                     F = TunnelHealthVerdictOutcome::failed(),
                                     N = TunnelHealthVerdictOutcome::unsupported(),
                                     I = TunnelHealthVerdictOutcome::interrupted(),
                                     Retired = TunnelHealthVerdictOutcome::passed(20, 204, "retired"),
                                     Other = TunnelHealthVerdictOutcome::passed(20, 204, "retiring");
    struct Case {
        const char* name;
        std::vector<TunnelHealthVerdictOutcome> outcomes;
        std::optional<Verdict> last;
    };
    const Case cases[] = {
        {"two rejections", {R, R}, Verdict::Invalid},
        {"a pass clears", {R, P, R}, std::nullopt},
        {"five unreachable and a handshake failure", {U, U, U, U, U, H}, Verdict::Unreachable},
        {"a rejection clears unreachable", {U, U, U, U, U, R, U}, std::nullopt},
        {"an unreachable clears rejections", {R, U, R}, std::nullopt},
        {"failed neither counts nor clears", {R, F, R}, Verdict::Invalid},
        {"unsupported neither counts nor clears", {R, N, R}, Verdict::Invalid},
        {"interrupted neither counts nor clears", {U, U, U, I, U, U, U}, Verdict::Unreachable},
        {"a retired node at once", {Retired}, Verdict::Retired},
        {"another node state is a plain pass", {R, Other, R}, std::nullopt},
    };
    for (const Case& c : cases) {
        TunnelHealthCounter counter(2, 6);
        std::optional<Verdict> result;
        for (std::size_t i = 0; i < c.outcomes.size(); ++i) {
            result = counter.record(c.outcomes[i]);
            // Only the last outcome of each sequence may give a verdict.
            if (i + 1 < c.outcomes.size()) EXPECT_EQ(result, std::nullopt) << c.name << " at " << i;
        }
        EXPECT_EQ(result, c.last) << c.name;
    }

    TunnelHealthCounter counter(TunnelHealthCheckParameters{});
    EXPECT_EQ(counter.record(TunnelHealthVerdictOutcome::rejected()), std::nullopt);
    counter.reset();
    EXPECT_EQ(counter.rejected(), 0);
    EXPECT_EQ(counter.record(TunnelHealthVerdictOutcome::rejected()), std::nullopt) << "reset starts the count again";
    EXPECT_EQ(counter.record(TunnelHealthVerdictOutcome::rejected()), Verdict::Invalid)
        << "default rejected threshold is 2";
}

TEST(TunnelHealthVerdict, TextsAndErrors) {
    struct Case {
        Verdict verdict;
        std::int64_t code;
        std::string message;
        std::string identifier;
        bool notifies;
    };
    const Case cases[] = {
        {Verdict::Invalid, 9, "连接已失效，请回到 App 重新连接", "com.veltrasso.tunnel.health.invalid", true},
        {Verdict::Retired, 10, "服务器已下线，已为你断开", "com.veltrasso.tunnel.health.retired", false},
        {Verdict::Unreachable, 11, "节点暂时连不上，已为你断开", "com.veltrasso.tunnel.health.unreachable", false},
    };
    for (const Case& c : cases) {
        const TunnelSystemError error = TunnelHealthVerdicts::providerError(c.verdict);
        EXPECT_EQ(error.domain, "com.veltrasso.PacketTunnel");
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.description, c.message);
        EXPECT_EQ(TunnelHealthNotifier::identifier(c.verdict), c.identifier);
        EXPECT_EQ(TunnelHealthNotifier::shouldPost(c.verdict), c.notifies);
    }
    EXPECT_EQ(TunnelHealthVerdicts::notice(Verdict::Invalid),
              (TunnelHealthNotice{"连接已失效，请打开 App", "当前连接无法访问网络，已为你断开。请重新连接。"}));
}

struct Posted {
    std::string identifier;
    TunnelHealthNotice notice;
};

TEST(TunnelHealthNotifier, PostsOnlyAnInvalidCredentialWhenEnabled) {
    std::vector<Posted> posted;
    const auto sink = [&](const std::string& id, const TunnelHealthNotice& notice) { posted.push_back({id, notice}); };
    const TunnelHealthNotifier off(TunnelHealthNotifier::defaultEnabled, sink);
    for (const Verdict verdict : allHealthVerdicts) off.notifyIfNeeded(verdict);
    EXPECT_TRUE(posted.empty()) << "off by default";

    const TunnelHealthNotifier on(true, sink);
    for (const Verdict verdict : allHealthVerdicts) on.notifyIfNeeded(verdict);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].identifier, "com.veltrasso.tunnel.health.invalid");

    test::LogCapture log;
    const TunnelHealthNotifier failing(
        true, [](const std::string&, const TunnelHealthNotice&) { throw std::runtime_error("stream closed"); });
    EXPECT_NO_THROW(failing.notifyIfNeeded(Verdict::Invalid));
    EXPECT_TRUE(log.contains("发送连接失效通知失败：stream closed"));
}

class TunnelHealthVerdictHandlerTest : public ::testing::Test {
protected:
    SharedTunnelConfig running() const {
        SharedTunnelConfig config;
        config.configId = "cfg-9";
        config.credentialFingerprint = "fp-9";
        return config;
    }
    test::TemporaryFolder temp;
    const Date now = *JSONCoding::parseDate("2026-03-01T12:00:00.000Z");
    std::vector<std::string> steps;
    TunnelHealthNotifier notifier{
        true, [this](const std::string& id, const TunnelHealthNotice&) { steps.push_back("notify " + id); }};
};

TEST_F(TunnelHealthVerdictHandlerTest, WritesMarkerCancelsAndNotifies) {
    TunnelDisconnectMarkerStore store(temp.path());
    const TunnelHealthVerdictHandler handler(store, notifier, [this] { return now; });
    handler.handle(Verdict::Invalid, running(), [&](const TunnelSystemError& error) {
        EXPECT_TRUE(store.load().has_value()) << "the marker is written before the tunnel is cancelled";
        steps.push_back("cancel " + std::to_string(error.code));
    });
    EXPECT_EQ(steps, (std::vector<std::string>{"cancel 9", "notify com.veltrasso.tunnel.health.invalid"}));
    EXPECT_EQ(store.load(), (TunnelDisconnectMarker{TunnelDisconnectMarker::Kind::Invalid, "cfg-9", "fp-9", now}));
    EXPECT_EQ(store.startRejection(running(), now), Verdict::Invalid);
}

TEST_F(TunnelHealthVerdictHandlerTest, AFailedMarkerWriteStillCancelsAndNotifies) {
    // A file where the marker's folder should be makes every save fail.
    std::ofstream(temp.path() / "tunnel") << "in the way";
    TunnelDisconnectMarkerStore store(temp.path());
    const TunnelHealthVerdictHandler handler(store, notifier, [this] { return now; });
    test::LogCapture log;
    handler.handle(Verdict::Invalid, running(),
                   [&](const TunnelSystemError& error) { steps.push_back("cancel " + std::to_string(error.code)); });
    EXPECT_EQ(steps, (std::vector<std::string>{"cancel 9", "notify com.veltrasso.tunnel.health.invalid"}));
    EXPECT_TRUE(log.contains("写入断开标记失败："));
}

}  // namespace
}  // namespace qiv
