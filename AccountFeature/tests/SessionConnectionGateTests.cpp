#include "AccountFeature/Session/SessionConnectionGate.h"
#include "AccountFeature/tests/AccountSessionFixture.h"

#include <functional>
#include <memory>
#include <vector>

namespace qiv {
namespace {

using namespace test;
using Decision = SessionConnectionGate::Decision;
using Command = ShellCommand;

TEST(SessionConnectionGateDecision, Table) {
    const auto toggle = Command::ToggleConnection;
    const auto fastest = Command::SwitchToAutoFastest;
    const auto other = Command::NewTab;
    const struct {
        Command command;
        bool terminationPending, allowed, connectionActive;
        Decision decision;
        bool asksConnectionActive;
    } rows[] = {
        {other, false, true, false, Decision::NotHandled, false},
        {other, true, false, true, Decision::NotHandled, false},
        // Quitting swallows everything, even a disconnect.
        {toggle, true, true, true, Decision::Swallow, false},
        {fastest, true, false, false, Decision::Swallow, false},
        {toggle, false, true, false, Decision::Forward, false},
        {fastest, false, true, true, Decision::Forward, false},
        // Nobody may connect: a running connection may still be toggled off.
        {toggle, false, false, true, Decision::Forward, true},
        {toggle, false, false, false, Decision::ShowGate, true},
        {fastest, false, false, true, Decision::ShowGate, false},
        {fastest, false, false, false, Decision::ShowGate, false},
    };
    for (const auto& row : rows) {
        int asked = 0;
        const std::function<bool()> active = [&] {
            ++asked;
            return row.connectionActive;
        };
        EXPECT_EQ(SessionConnectionGate::decide(row.command, row.terminationPending, row.allowed, active), row.decision)
            << static_cast<int>(row.command) << row.terminationPending << row.allowed << row.connectionActive;
        EXPECT_EQ(asked > 0, row.asksConnectionActive);
    }
}

class RecordingTarget final : public ShellConnectionRouting {
public:
    std::vector<Command> received;
    bool answer = true;
    bool perform(Command command) override {
        received.push_back(command);
        return answer;
    }
};

class SessionConnectionGateTest : public AccountSessionTest {
protected:
    std::unique_ptr<RecordingTarget> target = std::make_unique<RecordingTarget>();
    int gateShown = 0;
    bool connectionActive = false;

    std::unique_ptr<SessionConnectionGate> gateOver(AccountSession& session) {
        auto gate = std::make_unique<SessionConnectionGate>(session, target.get());
        gate->isConnectionActive = [this] { return connectionActive; };
        gate->showGate = [this] { ++gateShown; };
        return gate;
    }
};

TEST_F(SessionConnectionGateTest, StartingSessionShowsTheGateButLetsADisconnectThrough) {
    auto session = makeSession();
    auto gate = gateOver(*session);
    EXPECT_TRUE(gate->perform(Command::SwitchToAutoFastest));
    EXPECT_TRUE(gate->perform(Command::ToggleConnection));
    EXPECT_EQ(gateShown, 2);
    EXPECT_TRUE(target->received.empty());

    connectionActive = true;
    EXPECT_TRUE(gate->perform(Command::ToggleConnection));
    EXPECT_EQ(target->received, std::vector<Command>{Command::ToggleConnection});
    EXPECT_FALSE(gate->perform(Command::NewTab));
}

TEST_F(SessionConnectionGateTest, SignedInForwardsWithTheTargetsAnswer) {
    auto session = signedInSession("u1");
    auto gate = gateOver(*session);
    target->answer = false;
    EXPECT_FALSE(gate->perform(Command::SwitchToAutoFastest));
    target->answer = true;
    EXPECT_TRUE(gate->perform(Command::ToggleConnection));
    EXPECT_EQ(target->received.size(), 2u);
    EXPECT_EQ(gateShown, 0);

    // The target is held weakly: once it is gone nothing handles the command.
    target.reset();
    EXPECT_FALSE(gate->perform(Command::ToggleConnection));
}

TEST_F(SessionConnectionGateTest, QuittingSwallowsAndUpgradeShowsTheGate) {
    auto session = signedInSession("u1");
    auto gate = gateOver(*session);
    runTask(session->handleBlocking(DomainError::upgradeRequired()));
    EXPECT_TRUE(gate->perform(Command::SwitchToAutoFastest));
    EXPECT_EQ(gateShown, 1);

    runTask(session->prepareForTermination());
    connectionActive = true;
    EXPECT_TRUE(gate->perform(Command::ToggleConnection));
    EXPECT_EQ(gateShown, 1);
    EXPECT_TRUE(target->received.empty());
}

TEST_F(SessionConnectionGateTest, WithoutItsSessionTheGateLetsNothingConnect) {
    auto session = signedInSession("u1");
    auto gate = gateOver(*session);
    session.reset();
    EXPECT_TRUE(gate->perform(Command::SwitchToAutoFastest));
    EXPECT_EQ(gateShown, 1);
    EXPECT_TRUE(target->received.empty());
}

}  // namespace
}  // namespace qiv
