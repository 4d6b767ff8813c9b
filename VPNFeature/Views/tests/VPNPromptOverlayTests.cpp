#include "VPNFeature/Views/Prompt/IPProtectionView.h"
#include "VPNFeature/Views/Prompt/SimpleDialog.h"
#include "VPNFeature/Views/Prompt/VPNPromptOverlay.h"
#include "VPNFeature/Views/tests/VPNViewFixture.h"

#include "DesignKit/Views/QivButton.h"
#include "ShellFeature/Modal/ShellWindowModalHost.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "VPNFeature/Views/Guide/AuthorizationGuideView.h"
#include "VPNFeature/Views/Kit/ModalContainer.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using Phase = VPNHomeModel::Phase;
using Page = VPNViewFixture::GuidePage;

struct PromptOverlay : VPNViewFixture {
    // A prompt as the model presents one it held back.
    void present(VPNPrompt prompt) {
        model->connection().deferPrompt(std::move(prompt), false);
        model->connection().presentDeferredPrompt();
    }

    // The overlay in a window of the main window's size.
    std::unique_ptr<QWidget> window(VPNPromptOverlay*& overlay) {
        auto frame = std::make_unique<QWidget>();
        frame->resize(960, 640);
        overlay = new VPNPromptOverlay(model->connection(), frame.get());
        overlay->setGeometry(frame->rect());
        return frame;
    }

    void showActive(QWidget* frame) {
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, qiv::test::patienceMs));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame, qiv::test::patienceMs));
    }

    // Connected through the automatic choice, the exit IP still on its way.
    void connectNow(Nanoseconds exitIPDelay = 100s) {
        nodes.exitIPDelay = exitIPDelay;
        tunnel.summary = runningSummary("n1");
        nodes.profiles.push_back(tunnelProfile(nodeOf("n1"), TunnelProfile::RoutingMode::Global));
        model->connection().connect(false, "user");
        advance(1s);
        ASSERT_EQ(state().phase, Phase::connected());
    }

    static QStringList texts(const QWidget* widget) {
        QStringList all;
        for (const QLabel* label : widget->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty()) all << label->text();
        return all;
    }
};

struct DialogCase {
    const char* name;
    VPNPrompt prompt;
    const char* title;
    const char* message;
    const char* primary;
    const char* secondary;  // none: no secondary button
    const char* cancel;
};

std::vector<DialogCase> dialogCases() {
    return {
        {"pinned", VPNPrompt::pinnedServerProblem(u8("固定的服务器暂不可用")), "固定的服务器暂不可用",
         "你可以本次改用自动极速连接（不改变固定设置），或改选其他服务器。", "本次自动连接", "改选服务器", "取消"},
        {"reconnect", VPNPrompt::reconnect(PendingPin{PinTarget{PinScope::Country, "JP"}, u8("日本"), std::nullopt}),
         "切换到「日本」", "切换线路需要断开当前连接并重新连接。", "重新连接", nullptr, "取消"},
        {"reconnect-untitled", VPNPrompt::reconnect(PendingPin{std::nullopt, QString(), std::nullopt}), "切换到「」",
         "切换线路需要断开当前连接并重新连接。", "重新连接", nullptr, "取消"},
        {"connection-invalid", VPNPrompt::connectionInvalid(), "连接已失效",
         "当前连接无法访问网络，已为你断开。请重新连接。", "重新连接", nullptr, "知道了"},
    };
}

TEST_F(PromptOverlay, EachSimpleDialogShowsItsTextsAndButtons) {
    for (const DialogCase& c : dialogCases()) {
        SCOPED_TRACE(c.name);
        build();
        present(c.prompt);
        VPNPromptOverlay* overlay = nullptr;
        auto frame = window(overlay);
        ASSERT_FALSE(showAndGrab(*frame, QStringLiteral("prompt-") + QString::fromLatin1(c.name)).isNull());
        auto* dialog = qobject_cast<SimpleDialog*>(overlay->dialog());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(overlay->container()->panelRect().width(), 420);
        EXPECT_EQ(dialog->title(), u8(c.title));
        EXPECT_EQ(dialog->message(), u8(c.message));
        EXPECT_TRUE(texts(dialog).contains(u8(c.title)));
        EXPECT_EQ(dialog->primaryButton()->text(), u8(c.primary));
        EXPECT_EQ(dialog->primaryButton()->height(), 44);
        EXPECT_EQ(dialog->secondaryButton() != nullptr, c.secondary != nullptr);
        if (c.secondary) EXPECT_EQ(dialog->secondaryButton()->text(), u8(c.secondary));
        EXPECT_EQ(dialog->cancelButton()->text(), u8(c.cancel));
        // The panel is centred and as high as its content.
        EXPECT_EQ(overlay->container()->geometry(), overlay->rect());
        EXPECT_NEAR(overlay->container()->panelRect().center().x(), overlay->rect().center().x(), 1);
        EXPECT_GE(overlay->container()->panelRect().height(), dialog->minimumSizeHint().height());
    }
}

TEST_F(PromptOverlay, ReturnRunsThePrimaryActionAndEscapeTheCancel) {
    struct KeyCase {
        const char* name;
        VPNPrompt prompt;
        Qt::Key key;
        bool connects;  // a connect attempt started (after a pin too)
        int pins;       // pins carried out
    } cases[] = {
        {"pinned, return", VPNPrompt::pinnedServerProblem(u8("固定的服务器暂不可用")), Qt::Key_Return, true, 0},
        {"pinned, escape", VPNPrompt::pinnedServerProblem(u8("固定的服务器暂不可用")), Qt::Key_Escape, false, 0},
        {"invalid, return", VPNPrompt::connectionInvalid(), Qt::Key_Return, true, 0},
        {"invalid, escape", VPNPrompt::connectionInvalid(), Qt::Key_Escape, false, 0},
        {"reconnect, return",
         VPNPrompt::reconnect(PendingPin{PinTarget{PinScope::Country, "JP"}, u8("日本"), std::nullopt}), Qt::Key_Return,
         true, 1},
        {"reconnect, escape",
         VPNPrompt::reconnect(PendingPin{PinTarget{PinScope::Country, "JP"}, u8("日本"), std::nullopt}), Qt::Key_Escape,
         false, 0},
        {"ip protection, return connects", VPNPrompt::ipProtection(), Qt::Key_Return, true, 0},
        {"ip protection, escape only closes", VPNPrompt::ipProtection(), Qt::Key_Escape, false, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
        nodes.profileDelay = 100s;
        nodes.pins.clear();
        present(c.prompt);
        VPNPromptOverlay* overlay = nullptr;
        auto frame = window(overlay);
        showActive(frame.get());
        QTest::keyClick(frame.get(), c.key);
        settle();
        EXPECT_EQ(state().prompt, std::nullopt);
        EXPECT_EQ(!state().phase.is(Phase::Kind::Idle), c.connects);
        EXPECT_EQ(int(nodes.pins.size()), c.pins);
        frame.reset();
        model.reset();
    }
}

TEST_F(PromptOverlay, TheSecondaryButtonHasNoKeyAndChoosesAnotherServer) {
    build();
    int opened = 0;
    navigate = [&](DesignFrame) { ++opened; };
    present(VPNPrompt::pinnedServerProblem(u8("固定的服务器暂不可用")));
    VPNPromptOverlay* overlay = nullptr;
    auto frame = window(overlay);
    showActive(frame.get());
    auto* dialog = qobject_cast<SimpleDialog*>(overlay->dialog());
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->secondaryButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(state().phase.is(Phase::Kind::Idle));
}

TEST_F(PromptOverlay, ABackdropClickDismissesAndAnswersAWaitingConnectNo) {
    // The guide a connect waits for: the click answers no and the attempt ends.
    raiseGuide(Page::TunnelProgram, false);
    ASSERT_TRUE(model->connection().hasPendingDecision());
    VPNPromptOverlay* overlay = nullptr;
    auto frame = window(overlay);
    ASSERT_FALSE(showAndGrab(*frame, QStringLiteral("prompt-guide-in-window")).isNull());
    ASSERT_NE(qobject_cast<AuthorizationGuideView*>(overlay->dialog()), nullptr);
    EXPECT_EQ(overlay->container()->panelRect().width(), 560);
    // Inside the panel: nothing.
    QTest::mouseClick(overlay->container(), Qt::LeftButton, {},
                      overlay->container()->panelRect().topLeft() + QPoint(5, 5));
    settle();
    EXPECT_TRUE(model->connection().hasPendingDecision());
    QTest::mouseClick(overlay->container(), Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_FALSE(model->connection().hasPendingDecision());
    EXPECT_EQ(state().prompt, std::nullopt);
    advance(1s);
    EXPECT_EQ(state().phase, Phase::idle());
    EXPECT_TRUE(tunnel.connectedNodes.empty());
    EXPECT_FALSE(overlay->showsDialog());

    // Every other dialog: only closed.
    for (const DialogCase& c : dialogCases()) {
        SCOPED_TRACE(c.name);
        present(c.prompt);
        ASSERT_TRUE(overlay->showsDialog());
        QTest::mouseClick(overlay->container(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(state().prompt, std::nullopt);
        EXPECT_TRUE(state().phase.is(Phase::Kind::Idle));
    }
}

TEST_F(PromptOverlay, TheIPProtectionViewConnectedAndNot) {
    build();
    model->connection().showIPProtection();
    VPNPromptOverlay* overlay = nullptr;
    auto frame = window(overlay);
    ASSERT_FALSE(showAndGrab(*frame, QStringLiteral("prompt-ip-protection-not-connected")).isNull());
    auto* view = qobject_cast<IPProtectionView*>(overlay->dialog());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(overlay->container()->panelRect().width(), 420);
    EXPECT_EQ(view->pillText(), u8("真实 IP 已暴露"));
    EXPECT_EQ(view->rowValue(u8("出口 IP")), u8("连接后显示"));
    EXPECT_EQ(view->rowValue(u8("线路")), u8("自动极速"));
    EXPECT_EQ(view->rowValue(u8("保护范围")), u8("海外网站"));  // the rule scope, the default
    EXPECT_EQ(view->noteText(),
              u8("海外网站只能看到节点的出口 IP；国内网站为保证速度直接连接，对方可以看到你的真实 IP。"));
    EXPECT_EQ(view->button()->text(), u8("立即连接"));
    EXPECT_TRUE(view->button()->isEnabled());

    // Connected with the global scope; the exit IP not yet fetched.
    model->connection().dismissPrompt();
    connectNow();
    model->connection().showIPProtection();
    view = qobject_cast<IPProtectionView*>(overlay->dialog());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->pillText(), u8("真实 IP 已隐藏"));
    EXPECT_EQ(view->rowValue(u8("出口 IP")), u8("获取中…"));
    EXPECT_EQ(view->rowValue(u8("线路")), model->nodeChoice().placeLabel(*state().activeNode));
    EXPECT_EQ(view->rowValue(u8("保护范围")), u8("全部流量"));
    EXPECT_EQ(view->noteText(), u8("连接 VPN 后，网站只能看到节点的出口 IP，你的真实 IP 与浏览内容由加密隧道保护。"));
    EXPECT_EQ(view->button()->text(), u8("好的"));
    // The address arrives while the view is open.
    advance(100s, 10s);
    EXPECT_EQ(view->rowValue(u8("出口 IP")), u8("203.0.*.*"));
    ASSERT_FALSE(showAndGrab(*frame, QStringLiteral("prompt-ip-protection-connected")).isNull());

    // "好的" only closes.
    showActive(frame.get());
    QTest::keyClick(frame.get(), Qt::Key_Return);
    settle();
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_EQ(state().phase, Phase::connected());
}

TEST_F(PromptOverlay, ConnectNowIsDisabledWhileDisconnecting) {
    build();
    connectNow(0s);
    tunnel.disconnectDelay = 10s;
    model->connection().showIPProtection();
    VPNPromptOverlay* overlay = nullptr;
    auto frame = window(overlay);
    showActive(frame.get());
    advance(1s);
    model->connection().toggleConnection();
    settle();
    ASSERT_EQ(state().phase, Phase::disconnecting());
    auto* view = qobject_cast<IPProtectionView*>(overlay->dialog());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->button()->text(), u8("立即连接"));
    EXPECT_FALSE(view->button()->isEnabled());
    QTest::keyClick(frame.get(), Qt::Key_Return);
    settle();
    EXPECT_EQ(state().prompt, VPNPrompt::ipProtection());
    advance(11s);
    EXPECT_EQ(state().phase, Phase::idle());
    EXPECT_TRUE(view->button()->isEnabled());
}

TEST_F(PromptOverlay, TheVPNSourceIsAConnectionLayerExactlyWhileAPromptShows) {
    build();
    ShellWindowModalHost host;
    // Another connection-class source that becomes active after the VPN's.
    ShellModalStateChannel other;
    host.registerSource({QStringLiteral("other"), &other, [] { return new QWidget; }, [] {}});
    VPNPromptOverlay::attach(model->connection(), host);
    EXPECT_TRUE(state().presentsPromptsInWindowLayer);
    EXPECT_FALSE(host.isPresenting());

    present(VPNPrompt::connectionInvalid());
    EXPECT_EQ(host.activeID(), QStringLiteral("vpn"));
    other.send(ShellModalClass::Connection);
    EXPECT_EQ(host.activeID(), QStringLiteral("vpn"));  // it came first
    // From one prompt to the next: the VPN layer keeps its place.
    model->connection().dismissPrompt();
    EXPECT_EQ(host.activeID(), QStringLiteral("other"));
    present(VPNPrompt::connectionInvalid());
    EXPECT_EQ(host.activeID(), QStringLiteral("other"));  // queued anew after "other"
    other.send(std::nullopt);
    EXPECT_EQ(host.activeID(), QStringLiteral("vpn"));
    other.send(ShellModalClass::Connection);
    model->connection().showIPProtection();
    EXPECT_EQ(host.activeID(), QStringLiteral("vpn"));

    // The layer the host builds shows the current dialog.
    std::unique_ptr<QWidget> layer(host.activeView());
    auto* overlay = qobject_cast<VPNPromptOverlay*>(layer.get());
    ASSERT_NE(overlay, nullptr);
    EXPECT_NE(qobject_cast<IPProtectionView*>(overlay->dialog()), nullptr);

    // The host's close-tab is the user's dismissal.
    EXPECT_TRUE(host.interceptsMenuCommand(ShellCommand::CloseTab));
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_EQ(host.activeID(), QStringLiteral("other"));
}

TEST_F(PromptOverlay, TheGuideInItsOwnWindowTakesNoLayer) {
    raiseGuide(Page::TunnelProgram, false);
    model->connection().setPresentsAuthorizationGuideInWindow(true);
    ShellWindowModalHost host;
    VPNPromptOverlay::attach(model->connection(), host);
    EXPECT_FALSE(host.isPresenting());
    VPNPromptOverlay overlay(model->connection());
    EXPECT_FALSE(overlay.showsDialog());
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(PromptOverlay, TheLayerOfAGoneModelIsEmpty) {
    build();
    const auto view = VPNPromptOverlay::windowModalView(model->connection());
    model.reset();
    std::unique_ptr<QWidget> layer(view());
    EXPECT_EQ(qobject_cast<VPNPromptOverlay*>(layer.get()), nullptr);
}

}  // namespace
}  // namespace qiv::test
