#include "DesignKit/Views/QivToast.h"
#include "SettingsFeature/Views/About/AboutPageView.h"
#include "SettingsFeature/Views/About/AboutPromptOverlay.h"
#include "SettingsFeature/Views/Kit/SettingsModal.h"
#include "SettingsFeature/Views/Router/SettingsPagesView.h"
#include "SettingsFeature/tests/SettingsFeatureFakes.h"
#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;

void aboutRouterSettle() {
    for (int turn = 0; turn < 8; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

class AboutRouterTest : public ::testing::Test {
protected:
    AboutRouterTest() : shell(preferences, ShellAccountSummary::placeholder(), SidebarDestination::Me, 1280) {
        world.config.fetched = AppConfig::defaults();
        feature = world.make();
        feature->accountChanged("a", false);
        aboutRouterSettle();
        view = std::make_unique<SettingsPagesView>(*feature, shell, DesignFrame::M23, clock);
        view->resize(1047, 716);
        showAndGrab(*view, QStringLiteral("about-router"));
        aboutRouterSettle();
    }
    ~AboutRouterTest() override {
        view.reset();
        feature->consents().answer(false);
        aboutRouterSettle();
    }

    InMemorySidebarPreferenceStore preferences;
    ShellState shell;
    test::ManualClock clock;
    test::SettingsFeatureFakeWorld world;
    std::unique_ptr<SettingsFeature> feature;
    std::unique_ptr<SettingsPagesView> view;
};

// The about toast shows while the settings model has none; the settings
// toast wins; the end of the shown toast clears both.
TEST_F(AboutRouterTest, TheSettingsToastWinsAndTheEndClearsBoth) {
    AboutModel& about = feature->about();
    about.showToast(QStringLiteral("已复制"));
    aboutRouterSettle();
    showAndGrab(*view, QStringLiteral("about-router-toast"));
    ASSERT_NE(view->toast().view(), nullptr);
    EXPECT_EQ(view->toast().view()->text(), QStringLiteral("已复制"));

    feature->settings().showToast(QStringLiteral("已关闭"));
    aboutRouterSettle();
    EXPECT_EQ(view->toast().view()->text(), QStringLiteral("已关闭"));

    clock.advance(3s);
    aboutRouterSettle();
    EXPECT_EQ(feature->settings().toast(), std::nullopt);
    EXPECT_EQ(about.toast(), std::nullopt) << "the hidden about toast goes with it";
    EXPECT_EQ(view->toast().view(), nullptr);
}

// The about prompt over the page; an account change closes it.
TEST_F(AboutRouterTest, ThePromptOverThePageGoesWithTheAccount) {
    feature->about().requestDiagnostics();
    aboutRouterSettle();
    showAndGrab(*view, QStringLiteral("about-router-prompt"));
    SettingsModal* dialog = view->aboutPrompt().dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), view.get());
    EXPECT_EQ(dialog->cardRect().width(), 440);

    feature->accountChanged("b", false);
    aboutRouterSettle();
    EXPECT_EQ(feature->about().prompt(), std::nullopt);
    EXPECT_EQ(view->aboutPrompt().dialog(), nullptr);
}

}  // namespace
}  // namespace qiv
