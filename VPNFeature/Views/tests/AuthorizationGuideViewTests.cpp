#include "VPNFeature/Views/Guide/AuthorizationGuideView.h"
#include "VPNFeature/Views/tests/VPNViewFixture.h"

#include "DesignKit/Tokens/QivColors.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <algorithm>

namespace qiv::test {
namespace {

using Page = VPNViewFixture::GuidePage;

struct InWindowGuide : VPNViewFixture {
    // The guide as the prompt layer holds it: 560 wide.
    std::unique_ptr<QWidget> host(AuthorizationGuideView*& view) {
        auto frame = std::make_unique<QWidget>();
        frame->setFixedWidth(560);
        view = new AuthorizationGuideView(model->connection(), frame.get());
        view->setFixedWidth(560);
        frame->setFixedHeight(view->height());
        return frame;
    }
};

TEST_F(InWindowGuide, EachPageShowsItsTextsAndButtons) {
    struct Case {
        Page page;
        bool waiting;
        QStringList buttons;
        const char* defaultID;  // none: no default button
        const char* cancelID;
    } cases[] = {
        {Page::TunnelProgram, false, {u8("去授权"), u8("暂不")}, "vpn.authorize", ""},
        {Page::TunnelProgram, true, {u8("取消")}, nullptr, "vpn.cancelAuthorization"},
        {Page::VpnConfiguration, false, {u8("去授权"), u8("暂不")}, "vpn.authorize", ""},
        {Page::VpnConfiguration, true, {u8("取消")}, nullptr, "vpn.cancelAuthorization"},
        {Page::MoveToApplications, false, {u8("暂不")}, nullptr, ""},
    };
    for (const Case& c : cases) {
        const std::string trace = std::string(name(c.page)) + (c.waiting ? "-waiting" : "");
        SCOPED_TRACE(trace);
        raiseGuide(c.page, c.waiting);
        AuthorizationGuideView* view = nullptr;
        auto frame = host(view);
        ASSERT_FALSE(showAndGrab(*frame, QStringLiteral("guide-in-window-") + QString::fromStdString(trace)).isNull());
        EXPECT_EQ(view->height(), 380);
        EXPECT_EQ(view->titleText(),
                  VPNHomePresentation::authorizationGuideTitle(VPNHomePresentation::authorizationGuidePage(
                      model->state(), model->connection().isRunningFromInstallLayout())));
        EXPECT_EQ(view->messageText(),
                  VPNHomePresentation::authorizationGuideMessage(VPNHomePresentation::authorizationGuidePage(
                      model->state(), model->connection().isRunningFromInstallLayout())));
        EXPECT_EQ(view->hintText(),
                  VPNHomePresentation::authorizationGuideHint(VPNHomePresentation::authorizationGuidePage(
                      model->state(), model->connection().isRunningFromInstallLayout())));
        EXPECT_EQ(view->stepRows().size(), 4u);
        EXPECT_EQ(view->buttonTexts(), c.buttons);
        EXPECT_EQ(view->defaultButton() != nullptr, c.defaultID != nullptr);
        if (c.defaultID) {
            EXPECT_EQ(view->defaultButton()->objectName(), QString::fromLatin1(c.defaultID));
            EXPECT_EQ(view->defaultButton()->height(), 44);
        }
        ASSERT_NE(view->cancelButton(), nullptr);
        EXPECT_EQ(view->cancelButton()->objectName(), QString::fromLatin1(c.cancelID));
        // The hint is brand-coloured exactly while the authorization runs.
        const QColor hint = view->hintLabel()->palette().color(QPalette::WindowText);
        EXPECT_EQ(hint, (c.waiting ? QivColors::Text::brand : QivColors::Text::tertiary).color());
        // The texts keep their natural height inside the 380.
        for (const QLabel* label : view->findChildren<QLabel*>())
            if (label->wordWrap() && label->isVisible())
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    }
}

// Without a tray the third step says that closing the window ends the
// connection, and it follows a tray that comes, live.
TEST_F(InWindowGuide, TheTrayStepFollowsTheTray) {
    raiseGuide(Page::TunnelProgram, false);
    model->connection().setTrayShown(false);
    AuthorizationGuideView* view = nullptr;
    auto frame = host(view);
    ASSERT_FALSE(showAndGrab(*frame, QStringLiteral("guide-in-window-no-tray")).isNull());
    const auto shows = [&](const char* text) {
        const auto labels = view->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(),
                           [&](const QLabel* label) { return label->text() == QString::fromUtf8(text); });
    };
    EXPECT_TRUE(shows("保持主窗口打开"));
    EXPECT_TRUE(shows("未检测到系统托盘，关闭主窗口会断开 VPN"));
    EXPECT_FALSE(shows("显示在系统托盘"));
    model->connection().setTrayShown(true);
    EXPECT_TRUE(shows("显示在系统托盘"));
    EXPECT_TRUE(shows("一键连接，无需打开主窗口"));
    EXPECT_FALSE(shows("保持主窗口打开"));
}

TEST_F(InWindowGuide, ReturnAndEscape) {
    struct Case {
        const char* name;
        Page page;
        bool waiting;
        Qt::Key key;
        bool inProgress;
        bool promptStays;
        bool disconnected;
    } cases[] = {
        {"return answers yes", Page::TunnelProgram, false, Qt::Key_Return, true, true, false},
        {"escape answers no", Page::TunnelProgram, false, Qt::Key_Escape, false, false, false},
        {"escape cancels the authorization", Page::TunnelProgram, true, Qt::Key_Escape, false, false, true},
        {"escape cancels the saving", Page::VpnConfiguration, true, Qt::Key_Escape, false, false, true},
        {"return has nothing to press while waiting", Page::VpnConfiguration, true, Qt::Key_Return, true, true, false},
        {"escape on the install page answers no", Page::MoveToApplications, false, Qt::Key_Escape, false, false, false},
        {"return on the install page does nothing", Page::MoveToApplications, false, Qt::Key_Return, false, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        raiseGuide(c.page, c.waiting);
        tunnel.calls.clear();
        AuthorizationGuideView* view = nullptr;
        auto frame = host(view);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get(), qiv::test::patienceMs));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), qiv::test::patienceMs));
        view->setFocus();
        QTest::keyClick(frame.get(), c.key);
        settle();
        EXPECT_EQ(model->connection().isAuthorizationInProgress(), c.inProgress);
        EXPECT_EQ(state().prompt == VPNPrompt::authorizationGuide(), c.promptStays);
        EXPECT_EQ(std::count(tunnel.calls.begin(), tunnel.calls.end(), "disconnect") > 0, c.disconnected);
        frame.reset();
        model.reset();
    }
}

}  // namespace
}  // namespace qiv::test
