#include "DataKit/Repositories/OperationsRepositoryImpl.h"
#include "DataKit/tests/LocalBackendHarness.h"
#include "DomainKit/Operations/OperationsPolicy.h"
#include "SettingsFeature/Invite/InviteModel.h"
#include "SettingsFeature/Messages/MessagesModel.h"
#include "SettingsFeature/tests/ScriptedOperations.h"

#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qiv {
namespace {

// The invitation and messages models over the real repository and client,
// against the development backend, signed in as a new device account.
struct SettingsOperationsEndToEnd : test::DevBackendTest {
    SettingsOperationsEndToEnd() {
        config.held = AppConfig::resolved({{AppConfig::Key::linkDomain, ConfigValue::fromString("qiv.example")}},
                                          std::nullopt, 0);
        services.serviceCenter =
            std::make_shared<const ServiceCenterUseCase>(*operations, &OperationsPolicy::makeIdempotencyKey);
        services.invite = std::make_shared<const InviteUseCase>(*operations, &OperationsPolicy::makeIdempotencyKey);
        services.syncConfig = std::make_shared<const SyncConfigUseCase>(config);
        services.clock = &systemClock;
    }

    std::shared_ptr<OperationsRepositoryImpl> operations = std::make_shared<OperationsRepositoryImpl>(client);
    test::ScriptedConfig config;
    SystemClock systemClock;
    SettingsServices services;
};

TEST_F(SettingsOperationsEndToEnd, BindAnotherAccountsCodeThenClaimTheReward) {
    InviteModel model(services);
    int rewards = 0;
    model.setOnRewardClaimed([&rewards] { ++rewards; });
    test::runTask(model.appear());
    ASSERT_EQ(model.loadState().kind(), InviteModel::LoadState::Kind::Loaded) << model.loadState().text().toStdString();
    const QString code = QString::fromStdString(model.invite()->code);
    EXPECT_EQ(code.size(), 6);
    EXPECT_EQ(model.qrContent(), QStringLiteral("https://qiv.example/i/") + code);

    model.startBind();
    model.updateBind(QStringLiteral(" QIV-FL2 "));
    test::runTask(model.confirmBind());
    EXPECT_FALSE(model.bindDraft());
    EXPECT_EQ(model.toast(), QStringLiteral("已绑定邀请关系"));

    test::runTask(model.claim());
    EXPECT_EQ(model.toast(), QStringLiteral("邀请奖励已到账"));
    EXPECT_EQ(rewards, 1);

    // A second inviter is refused inside the dialog.
    model.startBind();
    model.updateBind(QStringLiteral("QIVDM1"));
    test::runTask(model.confirmBind());
    ASSERT_TRUE(model.bindDraft());
    EXPECT_EQ(model.bindDraft()->error, QStringLiteral("已绑定其他邀请人"));
}

TEST_F(SettingsOperationsEndToEnd, PageInTheNoticesAndFollowALinkToTheBrowser) {
    MessagesModel model(services);
    std::vector<MessageLinkAction> performed;
    model.setPerform([&performed](const MessageLinkAction& action) { performed.push_back(action); });
    test::runTask(model.appear());
    ASSERT_EQ(model.loadState().kind(), MessagesModel::LoadState::Kind::Loaded) << model.loadState().text().toStdString();
    EXPECT_EQ(model.items().size(), 3u);
    ASSERT_TRUE(model.hasMore());
    test::runTask(model.loadMore());
    ASSERT_EQ(model.items().size(), 5u);
    const int unread = model.unreadCount();

    test::runTask(model.select("n-1001"));
    ASSERT_TRUE(model.selected());
    EXPECT_EQ(model.selected()->read, true);
    EXPECT_EQ(model.unreadCount(), unread - 1);
    model.openLink();
    ASSERT_EQ(performed.size(), 1u);
    EXPECT_EQ(performed[0], MessageLinkAction::browserInput(QStringLiteral("Qiv浏览器 使用指南")));

    test::runTask(model.select("n-1004"));
    model.openLink();
    ASSERT_EQ(performed.size(), 2u);
    EXPECT_EQ(performed[1], MessageLinkAction::frame(DesignFrame::M03));
}

}  // namespace
}  // namespace qiv
