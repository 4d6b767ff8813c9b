#include "VPNSystem/Status/TunnelAuthenticationGuard.h"

#include "CoreKit/Async/OneShot.h"
#include "DomainKit/DomainError.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Kind = VPNStatus::Kind;
using test::ManualClock;

nlohmann::json metaConfig(nlohmann::json meta) {
    return nlohmann::json{{"com.veltrasso.tunnel-meta", std::move(meta)}};
}

const nlohmann::json tunnelAuthenticationGuardWithdrawn = metaConfig({{"formatVersion", 2}});
const nlohmann::json handedOver =
    metaConfig({{"formatVersion", 2},
                {"configId", "cfg-42"},
                {"payloadSHA256", "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}});

OwnTunnelState stateOf(Kind status, std::optional<nlohmann::json> config) {
    return OwnTunnelState{status, std::move(config)};
}

struct Fail {};
struct Hang {};
using Step = std::variant<std::optional<OwnTunnelState>, Fail, Hang>;

// Answers each read with the next step of its script, the last one again
// once the script is used up.
class ScriptedTunnel final : public OwnTunnelStateReading {
public:
    explicit ScriptedTunnel(std::vector<Step> script) : script_(std::move(script)) {}

    QCoro::Task<std::optional<OwnTunnelState>> readOwn(CancelToken token) override {
        const Step step = script_.at(std::min(reads, script_.size() - 1));
        ++reads;
        if (std::holds_alternative<Fail>(step)) throw std::runtime_error("management socket refused: EACCES");
        if (std::holds_alternative<Hang>(step)) {
            OneShot<bool> never(false);
            (void)co_await never.wait(token);
            readsCancelled++;
            throw CancelledError();
        }
        co_return std::get<0>(step);
    }

    std::size_t reads = 0;
    int readsCancelled = 0;

private:
    std::vector<Step> script_;
};

// Counts the pauses and returns at once.
struct CountingPause {
    int count = 0;
    TunnelAuthenticationGuard::Pause pause() {
        return [this](CancelToken) -> QCoro::Task<void> {
            ++count;
            co_return;
        };
    }
};

std::optional<std::string> failureText(const TunnelAuthenticationGuard& guard) {
    try {
        test::runTask(guard.confirm());
        return std::nullopt;
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), DomainError::Kind::VpnConfigurationFailed);
        EXPECT_NE(error.userMessage().find(error.detail()), std::string::npos) << "the user is shown the text";
        return error.detail();
    }
}

TEST(TunnelAuthenticationGuard, CountsOnlyADisconnectedTunnelWithItsConfigurationWithdrawnAsDown) {
    struct Case {
        const char* name;
        OwnTunnelState state;
        bool down;
    };
    const std::vector<Case> cases{
        {"disconnected, withdrawn", stateOf(Kind::Disconnected, tunnelAuthenticationGuardWithdrawn), true},
        {"invalid, withdrawn", stateOf(Kind::Invalid, tunnelAuthenticationGuardWithdrawn), true},
        {"connected", stateOf(Kind::Connected, tunnelAuthenticationGuardWithdrawn), false},
        {"connecting", stateOf(Kind::Connecting, tunnelAuthenticationGuardWithdrawn), false},
        {"reasserting", stateOf(Kind::Reasserting, tunnelAuthenticationGuardWithdrawn), false},
        {"disconnecting", stateOf(Kind::Disconnecting, tunnelAuthenticationGuardWithdrawn), false},
        {"still names a configuration", stateOf(Kind::Disconnected, handedOver), false},
        {"names an id only", stateOf(Kind::Disconnected, metaConfig({{"formatVersion", 2}, {"configId", "cfg-42"}})),
         false},
        {"no provider configuration", stateOf(Kind::Disconnected, std::nullopt), false},
        {"provider configuration without metadata", stateOf(Kind::Disconnected, nlohmann::json::object()), false},
        {"metadata of another format", stateOf(Kind::Disconnected, metaConfig({{"formatVersion", 1}})), false},
        {"metadata without a format", stateOf(Kind::Disconnected, metaConfig(nlohmann::json::object())), false},
    };
    for (const auto& c : cases) EXPECT_EQ(TunnelAuthenticationGuard::isDown(c.state), c.down) << c.name;
}

TEST(TunnelAuthenticationGuard, ReadsUntilDownPausingBetweenReadsOnly) {
    struct Case {
        const char* name;
        std::vector<Step> script;
        int attempts;
        std::optional<std::string> failure;
        std::size_t reads;
        int pauses;
    };
    const auto up = stateOf(Kind::Connected, handedOver);
    const auto stopping = stateOf(Kind::Disconnected, handedOver);
    const auto down = stateOf(Kind::Disconnected, tunnelAuthenticationGuardWithdrawn);
    const std::vector<Case> cases{
        {"no saved configuration", {std::nullopt}, 60, std::nullopt, 1, 0},
        {"down at once", {down}, 60, std::nullopt, 1, 0},
        {"withdrawn on the fourth read", {stopping, stopping, stopping, down}, 60, std::nullopt, 4, 3},
        {"configuration removed meanwhile", {up, std::nullopt}, 60, std::nullopt, 2, 1},
        {"down on the last read", {up, up, down}, 3, std::nullopt, 3, 2},
        {"still up after every read", {up}, 3, TunnelAuthenticationGuard::stillUpText, 3, 2},
        {"metadata never withdrawn", {stopping}, 5, TunnelAuthenticationGuard::stillUpText, 5, 4},
        {"no attempts still reads once", {up}, 0, TunnelAuthenticationGuard::stillUpText, 1, 0},
        {"negative attempts still read once", {up}, -3, TunnelAuthenticationGuard::stillUpText, 1, 0},
        {"first read fails", {Fail{}}, 60, TunnelAuthenticationGuard::unreadableText, 1, 0},
        {"a later read fails", {up, up, Fail{}, down}, 60, TunnelAuthenticationGuard::unreadableText, 3, 2},
    };
    for (const auto& c : cases) {
        ManualClock clock;
        ScriptedTunnel tunnel(c.script);
        CountingPause pause;
        const TunnelAuthenticationGuard guard(tunnel, c.attempts, clock, pause.pause());
        EXPECT_EQ(failureText(guard), c.failure) << c.name;
        EXPECT_EQ(tunnel.reads, c.reads) << c.name;
        EXPECT_EQ(pause.count, c.pauses) << c.name;
    }
}

TEST(TunnelAuthenticationGuard, TheTextsAreExact) {
    EXPECT_STREQ(TunnelAuthenticationGuard::unreadableText, "无法确认 VPN 是否已断开，账号未切换。请稍后重试");
    EXPECT_STREQ(TunnelAuthenticationGuard::stillUpText, "VPN 尚未完全断开，账号未切换。请稍后重试");
}

// The composition's guard gives a tunnel that stays up 59 pauses of 0.1 s.
TEST(TunnelAuthenticationGuard, DefaultPauseIsATenthOfASecondOnTheClock) {
    ManualClock clock;
    ScriptedTunnel tunnel({stateOf(Kind::Disconnecting, handedOver)});
    const TunnelAuthenticationGuard guard(tunnel, TunnelAuthenticationGuard::defaultAttempts, clock);
    std::optional<std::string> failure;
    bool finished = false;
    auto body = [&]() -> QCoro::Task<void> {
        try {
            co_await guard.confirm();
        } catch (const DomainError& error) {
            failure = error.detail();
        }
        finished = true;
    };
    auto task = body();
    int steps = 0;
    while (!finished && steps < 100) {
        ASSERT_EQ(clock.pendingSleepers(), 1u) << "one pause at a time, after read " << tunnel.reads;
        clock.advance(99ms);
        EXPECT_EQ(tunnel.reads, static_cast<std::size_t>(steps + 1)) << "a pause is not over before 0.1 s";
        clock.advance(1ms);
        ++steps;
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(steps, 59);
    EXPECT_EQ(tunnel.reads, 60u);
    EXPECT_EQ(failure, TunnelAuthenticationGuard::stillUpText);
    EXPECT_EQ(clock.uptime(), 5900ms);
    EXPECT_EQ(clock.pendingSleepers(), 0u) << "no pause after the last read";
}

TEST(TunnelAuthenticationGuard, ACancelledCallerGetsTheCancellationNotADomainError) {
    ManualClock clock;
    ScriptedTunnel tunnel({stateOf(Kind::Connected, handedOver)});
    const TunnelAuthenticationGuard guard(tunnel, 60, clock);

    CancelSource before;
    before.cancel();
    EXPECT_THROW(test::runTask(guard.confirm(before.token())), CancelledError);
    EXPECT_EQ(tunnel.reads, 0u);

    CancelSource during;
    bool cancelled = false;
    auto body = [&]() -> QCoro::Task<void> {
        try {
            co_await guard.confirm(during.token());
        } catch (const CancelledError&) {
            cancelled = true;
        }
    };
    auto task = body();
    clock.advance(100ms);
    clock.advance(100ms);
    ASSERT_EQ(tunnel.reads, 3u);
    during.cancel();
    EXPECT_TRUE(cancelled) << "the pause ends with the cancellation";
    EXPECT_EQ(tunnel.reads, 3u);
}

TEST(TunnelAuthenticationGuard, AFailingPauseEndsTheCheckWithItsFailure) {
    ManualClock clock;
    ScriptedTunnel tunnel({stateOf(Kind::Connected, handedOver)});
    const TunnelAuthenticationGuard guard(tunnel, 60, clock, [](CancelToken) -> QCoro::Task<void> {
        throw std::runtime_error("sleep interrupted");
        co_return;
    });
    EXPECT_THROW(test::runTask(guard.confirm()), std::runtime_error);
    EXPECT_EQ(tunnel.reads, 1u);
}

// A tunnel program that stops answering must not hold a quit or an account
// switch: the read is given up after its limit, as a read that failed.
TEST(TunnelAuthenticationGuard, AReadThatNeverAnswersIsGivenUpAfterItsLimit) {
    ManualClock clock;
    ScriptedTunnel tunnel({Hang{}});
    const TunnelAuthenticationGuard guard(tunnel, 60, clock);
    std::optional<std::string> failure;
    auto body = [&]() -> QCoro::Task<void> {
        try {
            co_await guard.confirm();
        } catch (const DomainError& error) {
            failure = error.detail();
        }
    };
    auto task = body();
    clock.advance(TunnelAuthenticationGuard::readLimit - 1ms);
    EXPECT_EQ(failure, std::nullopt);
    clock.advance(1ms);
    EXPECT_EQ(failure, TunnelAuthenticationGuard::unreadableText);
    EXPECT_EQ(tunnel.reads, 1u);
    EXPECT_EQ(tunnel.readsCancelled, 1) << "the read itself is told to stop";
}

}  // namespace
}  // namespace qiv
