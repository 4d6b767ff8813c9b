#include "AccountFeature/Center/AccountCenter.h"
#include "AccountFeature/Center/AccountChannelModel.h"
#include "AccountFeature/tests/AccountSessionEndToEndFixture.h"
#include "QivBrowser/App/Services/AccountChannelServices.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace qiv {
namespace {

using test::runTask;

// The channel functions over the data stack's client and session store, and
// the development backend behind them.
struct AccountChannelServicesTest : test::AccountSessionEndToEnd {
    AccountServices::ChannelScopeFunction scope = AccountChannelServices::scope(stack->sessionStore());
    AccountServices::ChannelInfoFunction info = AccountChannelServices::info(stack->client(), stack->sessionStore());
    AccountServices::ChannelBindFunction bind = AccountChannelServices::bind(stack->client(), stack->sessionStore());

    std::optional<DomainError::Kind> failureOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const DomainError& error) {
            return error.kind();
        }
        return std::nullopt;
    }
    std::optional<nlohmann::json> lastBody(const std::string& path) {
        std::optional<nlohmann::json> body;
        for (const auto& request : backend->requests()) {
            if (request.path == path) body = nlohmann::json::parse(request.body);
        }
        return body;
    }
};

TEST_F(AccountChannelServicesTest, TheScopeIsTheStoredSessionsAccountAndGeneration) {
    EXPECT_EQ(scope(), std::nullopt);
    const std::string uid = started();
    const auto generation = static_cast<std::int64_t>(stack->sessionStore().sessionGeneration().value());
    EXPECT_EQ(scope(), (ChannelRequestScope{uid, generation}));

    // Without a stored account id the profile's uid stands in.
    StoredSession stored = *stack->sessionStore().current();
    stored.setAccountId(std::nullopt);
    stack->sessionStore().save(stored);
    const auto saved = static_cast<std::int64_t>(stack->sessionStore().sessionGeneration().value());
    ASSERT_NE(saved, generation);
    EXPECT_EQ(scope(), (ChannelRequestScope{uid, saved}));
}

TEST_F(AccountChannelServicesTest, ReadsAndBindsWithAnEmptyTicket) {
    const std::string uid = started();
    const ChannelRequestScope current = *scope();
    EXPECT_EQ(runTask(info(current, {})), "");
    EXPECT_EQ(runTask(bind(current, "spring24", {})), "spring24");
    EXPECT_EQ(lastBody("/app/v1/channel/bind"), (nlohmann::json{{"channel_code", "spring24"}, {"ticket", ""}}));
    // Bound once: a later code does not replace it.
    EXPECT_EQ(runTask(bind(current, "autumn25", {})), "spring24");
    EXPECT_EQ(runTask(info(current, {})), "spring24");
}

TEST_F(AccountChannelServicesTest, AScopeTheSessionMovedOnFromSendsNothing) {
    const std::string uid = started();
    const ChannelRequestScope current = *scope();
    const ChannelRequestScope older{uid, current.authenticationGeneration - 1};
    const ChannelRequestScope otherAccount{"u-other", current.authenticationGeneration};
    EXPECT_EQ(failureOf([&] { runTask(info(older, {})); }), DomainError::Kind::SessionChanged);
    EXPECT_EQ(failureOf([&] { runTask(bind(otherAccount, "x", {})); }), DomainError::Kind::SessionChanged);
    EXPECT_EQ(requestsTo("/app/v1/channel"), 0U);
    EXPECT_EQ(requestsTo("/app/v1/channel/bind"), 0U);

    // Cancelled before it is sent: nothing goes out either.
    CancelSource cancel;
    cancel.cancel();
    EXPECT_THROW(runTask(info(current, cancel.token())), CancelledError);
    EXPECT_EQ(requestsTo("/app/v1/channel"), 0U);
}

// The account centre's channel card over these functions and a real session.
TEST_F(AccountChannelServicesTest, TheCentreReadsAndBindsTheAccountsChannel) {
    AccountServices services = stack->accountServices(vpn);
    AccountChannelServices::install(services, stack->client(), stack->sessionStore());
    session = std::make_unique<AccountSession>(services);
    started();
    auto center = std::make_unique<AccountCenter>(*session);
    AccountChannelModel& channel = center->channel();
    runTask(channel.pageAppeared());
    EXPECT_TRUE(channel.state().code.isEmpty());
    EXPECT_TRUE(channel.canBind());
    channel.setInput(QStringLiteral("  spring24 "));
    runTask(channel.bind());
    EXPECT_EQ(channel.state().code, QStringLiteral("spring24"));
    EXPECT_EQ(channel.state().message, QStringLiteral("渠道绑定成功"));
    EXPECT_FALSE(channel.canBind());

    // The next showing reads what is bound.
    channel.pageDisappeared();
    EXPECT_TRUE(channel.state().code.isEmpty());
    runTask(channel.pageAppeared());
    EXPECT_EQ(channel.state().code, QStringLiteral("spring24"));
    EXPECT_TRUE(channel.state().message.isEmpty());
    center.reset();
}

}  // namespace
}  // namespace qiv
