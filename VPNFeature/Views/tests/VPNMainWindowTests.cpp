#include "VPNFeature/Views/Page/VPNPageView.h"
#include "VPNFeature/Views/Prompt/VPNPromptOverlay.h"
#include "VPNFeature/Views/tests/VPNViewFixture.h"

#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "ShellFeature/Views/Frame/ShellModalScope.h"
#include "TestSupport/Gui/Screenshot.h"
#include "VPNFeature/Views/Kit/ModalContainer.h"
#include "VPNFeature/Views/Prompt/IPProtectionView.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using Page = VPNViewFixture::GuidePage;

// The VPN page and its prompts in the real main window: the prompts come up
// in the shell's window-modal layer, over the whole window.
struct VPNMainWindow : VPNViewFixture {
    InMemorySidebarPreferenceStore preferences;
    std::unique_ptr<ShellState> shell;
    std::unique_ptr<MainShellView> window;

    void open() {
        shell = std::make_unique<ShellState>(preferences, ShellAccountSummary::placeholder(), SidebarDestination::VPN,
                                             1280);
        VPNPromptOverlay::attach(model->connection(), shell->modalHost());
        window = std::make_unique<MainShellView>(
            *shell, QStringLiteral("1.0.0"),
            [this](SidebarDestination destination, std::optional<DesignFrame> frame) -> QWidget* {
                if (destination != SidebarDestination::VPN || !VPNPageView::handles(frame)) return nullptr;
                return new VPNPageView(*model, frame, shell->stacksTwoColumnPages());
            });
        window->resize(1280, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
    }

    void present(VPNPrompt prompt) {
        model->connection().deferPrompt(std::move(prompt), false);
        model->connection().presentDeferredPrompt();
        waitForTheFade();
    }

    // The layer fades in before it draws as itself.
    static void waitForTheFade() { QTest::qWait(ShellModalScope::fadeMilliseconds + 100); }

    VPNPromptOverlay* layer() { return qobject_cast<VPNPromptOverlay*>(window->modalScope()->layer()); }
};

TEST_F(VPNMainWindow, APromptCoversTheWholeWindowAndEscapeAndTheBackdropCloseIt) {
    build();
    open();
    present(VPNPrompt::connectionInvalid());
    ASSERT_EQ(shell->modalHost().activeID(), QStringLiteral("vpn"));
    VPNPromptOverlay* overlay = layer();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->showsDialog());
    // The backdrop lies over the whole window, not only over the page.
    EXPECT_EQ(overlay->size(), window->modalScope()->size());
    EXPECT_EQ(overlay->container()->size(), overlay->size());
    EXPECT_EQ(overlay->container()->panelRect().width(), 420);
    ASSERT_FALSE(showAndGrab(*window, QStringLiteral("main-window-prompt")).isNull());

    // Escape reaches the dialog although the layer took the focus away from the page.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_FALSE(shell->modalHost().isPresenting());

    // Another prompt; the backdrop in a corner of the window closes it.
    present(VPNPrompt::ipProtection());
    overlay = layer();
    ASSERT_NE(overlay, nullptr);
    QTest::mouseClick(overlay->container(), Qt::LeftButton, {}, QPoint(10, 10));
    settle();
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_FALSE(shell->modalHost().isPresenting());
}

TEST_F(VPNMainWindow, FromOnePromptToAnotherTheLayerStaysAndShowsTheNewDialog) {
    build();
    open();
    present(VPNPrompt::connectionInvalid());
    QWidget* first = window->modalScope()->layer();
    ASSERT_NE(first, nullptr);
    // The IP-protection view asked for while the invalid-connection dialog is open.
    model->connection().showIPProtection();
    settle();
    EXPECT_EQ(window->modalScope()->layer(), first);
    VPNPromptOverlay* overlay = layer();
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(qobject_cast<IPProtectionView*>(overlay->dialog()), nullptr);
    // Return presses "立即连接": closed, and a connect starts.
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    nodes.profileDelay = 100s;
    QTest::keyClick(window.get(), Qt::Key_Return);
    settle();
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_FALSE(state().phase.is(VPNHomeModel::Phase::Kind::Idle));
}

TEST_F(VPNMainWindow, TheGuideCoversTheWindowUntilItHasAWindowOfItsOwn) {
    raiseGuide(Page::SystemExtension, false);
    open();
    waitForTheFade();
    ASSERT_EQ(shell->modalHost().activeID(), QStringLiteral("vpn"));
    VPNPromptOverlay* overlay = layer();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->container()->panelRect().width(), 560);
    ASSERT_FALSE(showAndGrab(*window, QStringLiteral("main-window-guide")).isNull());
    // Escape answers no: the attempt ends.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model->connection().hasPendingDecision());
    EXPECT_FALSE(shell->modalHost().isPresenting());
}

}  // namespace
}  // namespace qiv::test
