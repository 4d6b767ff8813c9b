#include "ShellFeature/Modal/ShellModalStateChannel.h"
#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/tests/ShellFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace qiv {
namespace {

using namespace test;
using C = ShellCommand;
using D = SidebarDestination;
using F = DesignFrame;
using ShellStateN = ShellNotificationDestination;

class ShellStateTest : public ::testing::Test {
protected:
    InMemorySidebarPreferenceStore store;
    ShellState state{store, ShellAccountSummary::placeholder(), D::Browser, 1280};
};

// Where open() leads for every page, and where its breadcrumb parent goes.
TEST_F(ShellStateTest, OpenAndBreadcrumbParentOverThePageTable) {
    const struct {
        F frame;
        std::optional<D> owner;       // none: ignored
        std::optional<F> frameShown;  // the current page afterwards
        std::optional<F> parent;      // after goToBreadcrumbParent()
    } pages[] = {
        {F::M01, D::VPN, F::M01, std::nullopt},
        {F::M02, D::VPN, F::M02, std::nullopt},
        {F::M03, D::VPN, F::M03, std::nullopt},
        {F::M04, D::VPN, F::M04, F::M03},
        {F::M06, D::Browser, F::M06, std::nullopt},
        {F::M07, D::Browser, F::M07, std::nullopt},
        {F::M10, D::Me, F::M10, std::nullopt},
        {F::M11, std::nullopt, std::nullopt, std::nullopt},
        {F::M12, std::nullopt, std::nullopt, std::nullopt},
        {F::M13, std::nullopt, std::nullopt, std::nullopt},
        {F::M14, D::VPN, F::M14, std::nullopt},
        {F::M15, D::Me, F::M15, std::nullopt},
        {F::M16, D::Me, F::M16, std::nullopt},
        {F::M17, D::Browser, F::M17, std::nullopt},
        {F::M18, D::Browser, F::M18, std::nullopt},
        {F::M19, D::VPN, F::M19, std::nullopt},
        {F::M20, D::VPN, F::M20, std::nullopt},
        {F::M21, D::Me, F::M21, std::nullopt},
        {F::M22, D::Me, F::M22, F::M21},
        {F::M23, D::Me, F::M23, F::M21},
        {F::M25, D::Browser, F::M25, std::nullopt},
        {F::M26, D::Browser, F::M26, std::nullopt},
        {F::M28, D::Me, F::M28, F::M21},
        {F::M29, D::Me, F::M29, F::M21},
        {F::M31, D::VPN, F::M31, std::nullopt},
        {F::M32, D::VPN, F::M32, std::nullopt},
        // Under the settings page although the owner is me.
        {F::M33, D::Me, F::M33, F::M10},
        {F::M34, D::Me, F::M34, F::M10},
        {F::M35, D::VPN, F::M35, std::nullopt},
    };
    ASSERT_EQ(std::size(pages), allDesignFrames.size());
    for (const auto& page : pages) {
        const std::string code(toWire(page.frame));
        // Start on collections, which owns no page.
        state.select(D::Collections);
        state.open(page.frame);
        EXPECT_EQ(state.state().selection, page.owner.value_or(D::Collections)) << code;
        EXPECT_EQ(state.currentFrame(), page.frameShown) << code;
        // The routes never hold a root page nor a page under a foreign owner.
        for (const auto& [owner, routed] : state.state().routes) {
            EXPECT_EQ(sidebarOwner(routed), owner) << code;
            EXPECT_NE(rootFrame(owner), routed) << code;
        }
        state.goToBreadcrumbParent();
        EXPECT_EQ(state.currentFrame(), page.parent ? page.parent : page.frameShown) << code;
    }
}

TEST_F(ShellStateTest, OpeningARootPageRemovesTheRoute) {
    state.open(F::M04);
    state.select(D::Browser);
    state.open(F::M01);
    EXPECT_EQ(state.state().selection, D::VPN);
    EXPECT_FALSE(state.state().routes.contains(D::VPN));
    EXPECT_EQ(state.titleSegments(), QStringList{QStringLiteral("主页")});
}

TEST_F(ShellStateTest, TitleSegmentsFollowTheCurrentPage) {
    state.open(F::M22);
    EXPECT_EQ(state.titleSegments(), (QStringList{QStringLiteral("个人中心"), QStringLiteral("邀请好友")}));
    state.select(D::Collections);
    EXPECT_EQ(state.titleSegments(), QStringList{QStringLiteral("收藏")});
    EXPECT_TRUE(state.showsGlobalSearch());
    state.select(D::Browser);
    EXPECT_FALSE(state.showsGlobalSearch());
}

TEST_F(ShellStateTest, NotificationsLeadByIdentifier) {
    const struct {
        const char* identifier;
        ShellStateN destination;
        D selection;
        std::optional<F> frame;
    } cases[] = {
        {"browser.download.finished", ShellStateN::Downloads, D::Browser, F::M18},
        {"browser.download.", ShellStateN::Downloads, D::Browser, F::M18},
        {"browser.download", ShellStateN::Stay, D::VPN, F::M03},
        {"Browser.download.finished", ShellStateN::Stay, D::VPN, F::M03},
        // The VPN keeps the page it shows.
        {"vpn.connected", ShellStateN::VPN, D::VPN, F::M03},
        {"vpn.", ShellStateN::VPN, D::VPN, F::M03},
        {"vpn", ShellStateN::Stay, D::VPN, F::M03},
        {"account.revoked", ShellStateN::Account, D::Me, F::M22},
        {"account.revoked.", ShellStateN::Stay, D::VPN, F::M03},
        {"account.revokedx", ShellStateN::Stay, D::VPN, F::M03},
        {"xaccount.revoked", ShellStateN::Stay, D::VPN, F::M03},
        {"", ShellStateN::Stay, D::VPN, F::M03},
    };
    for (const auto& c : cases) {
        InMemorySidebarPreferenceStore local;
        ShellState shell(local, ShellAccountSummary::placeholder(), D::Browser, 1280);
        shell.open(F::M22);
        shell.open(F::M03);
        const QString identifier = QString::fromLatin1(c.identifier);
        EXPECT_EQ(notificationDestination(identifier), c.destination) << c.identifier;
        EXPECT_EQ(shell.openNotification(identifier), c.destination) << c.identifier;
        EXPECT_EQ(shell.state().selection, c.selection) << c.identifier;
        EXPECT_EQ(shell.currentFrame(), c.frame) << c.identifier;
    }
}

TEST_F(ShellStateTest, AccountNoticeKeepsThePageOfTheSelectedMeDestination) {
    state.open(F::M29);
    EXPECT_EQ(state.openNotification(QStringLiteral("account.revoked")), ShellStateN::Account);
    EXPECT_EQ(state.currentFrame(), F::M29);
}

TEST_F(ShellStateTest, DownloadNotificationUsesTheBrowserRouter) {
    QStringList log;
    FakeBrowserRouter browser(log);
    state.setBrowser(&browser);
    state.open(F::M03);
    EXPECT_EQ(state.openNotification(QStringLiteral("browser.download.finished")), ShellStateN::Downloads);
    EXPECT_EQ(state.state().selection, D::Browser);
    EXPECT_EQ(log, QStringList{QStringLiteral("browser:downloads")});
}

TEST_F(ShellStateTest, SubmitSearchTrimsAndSendsToTheBrowser) {
    QStringList log;
    FakeBrowserRouter browser(log);
    state.setBrowser(&browser);
    state.open(F::M07);
    state.select(D::VPN);

    state.setSearchText(QStringLiteral(" \n\t"));
    EXPECT_EQ(state.submitSearch(), std::nullopt);
    EXPECT_EQ(state.state().searchText, QStringLiteral(" \n\t"));
    EXPECT_EQ(state.state().selection, D::VPN);

    state.setSearchText(QStringLiteral("\u3000 天气 \n"));
    EXPECT_EQ(state.submitSearch(), QStringLiteral("天气"));
    EXPECT_EQ(state.state().lastSubmittedQuery, QStringLiteral("天气"));
    EXPECT_TRUE(state.state().searchText.isEmpty());
    EXPECT_EQ(state.state().selection, D::Browser);
    EXPECT_EQ(state.currentFrame(), F::M06);
    EXPECT_EQ(log, QStringList{QStringLiteral("openInput:天气")});
}

TEST_F(ShellStateTest, FocusSearchHoldsBackUnderALayerOnly) {
    QStringList log;
    FakeBrowserRouter browser(log);
    state.setBrowser(&browser);
    state.select(D::VPN);
    state.focusSearch();
    EXPECT_EQ(state.state().searchFocusRequest, 1);

    ShellModalStateChannel prompt(ShellModalClass::Connection);
    state.modalHost().registerSource({QStringLiteral("vpn"), &prompt, {}, {}});
    state.focusSearch();
    EXPECT_TRUE(state.perform(C::FocusSearch));
    state.select(D::Browser);
    state.focusSearch();
    EXPECT_EQ(state.state().searchFocusRequest, 1);
    EXPECT_TRUE(log.isEmpty());

    // Every other command of the shell acts under the layer.
    EXPECT_TRUE(state.perform(C::ShowVPN));
    EXPECT_EQ(state.state().selection, D::VPN);

    prompt.send(std::nullopt);
    state.select(D::Browser);
    state.focusSearch();
    EXPECT_EQ(log, QStringList{QStringLiteral("focusLocation")});
}

TEST_F(ShellStateTest, ToggleSidebarStoresAnExplicitChoice) {
    const struct {
        double width;
        SidebarPreference before;
        SidebarPreference stored;
    } cases[] = {
        {1099, SidebarPreference::Automatic, SidebarPreference::Expanded},
        {1099.5, SidebarPreference::Automatic, SidebarPreference::Expanded},
        {1100, SidebarPreference::Automatic, SidebarPreference::Collapsed},
        {800, SidebarPreference::Expanded, SidebarPreference::Collapsed},
        {2000, SidebarPreference::Collapsed, SidebarPreference::Expanded},
    };
    for (const auto& c : cases) {
        InMemorySidebarPreferenceStore local(c.before);
        ShellState shell(local, ShellAccountSummary::placeholder(), D::Browser, c.width);
        EXPECT_EQ(shell.state().sidebarPreference, c.before);
        EXPECT_TRUE(shell.perform(C::ToggleSidebar));
        EXPECT_EQ(shell.state().sidebarPreference, c.stored) << c.width;
        EXPECT_EQ(local.saved(), std::vector<SidebarPreference>{c.stored}) << c.width;
        EXPECT_EQ(shell.isSidebarCollapsed(), c.stored == SidebarPreference::Collapsed);
    }
}

TEST_F(ShellStateTest, ChangedOnlyWhenTheStateChanges) {
    int changes = 0;
    QObject::connect(&state, &ShellState::changed, [&] { ++changes; });
    state.setUnreadMessages(3);
    state.setUnreadMessages(3);
    state.setAccount(ShellAccountSummary::placeholder());
    state.setWindowWidth(1280);
    EXPECT_EQ(changes, 1);
    state.setAccount({QStringLiteral("小明"), QStringLiteral("已绑定邮箱")});
    state.setWindowWidth(1000);
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(state.isSidebarCollapsed());
    state.open(F::M12);
    EXPECT_EQ(changes, 3);
}

TEST_F(ShellStateTest, NothingButThePreferenceIsStored) {
    state.setSearchText(QStringLiteral("天气"));
    state.open(F::M04);
    state.setWindowWidth(900);
    EXPECT_TRUE(store.saved().empty());
}

}  // namespace
}  // namespace qiv
