#include "QivBrowser/App/Bridges/MainWindowClosing.h"

#include "SettingsFeature/Composition/SettingsFeature.h"
#include "SettingsFeature/tests/SettingsFeatureFakes.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "TestSupport/Settle.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

// The settings of one launch over a store that outlives it, and the close
// behaviour over them with window actions that count what they were asked.
struct MainWindowClosingTest : ::testing::Test {
    SettingsFeatureFakeWorld world;
    std::unique_ptr<SettingsFeature> feature;
    std::unique_ptr<MainWindowClosing> closing;
    bool tray = true;
    bool quitting = false;
    int hides = 0;
    int quits = 0;
    std::vector<std::function<void()>> hints;

    MainWindowClosingTest() { launch(); }
    ~MainWindowClosingTest() override {
        closing.reset();
        feature.reset();
        settle();
    }

    void launch() {
        closing.reset();
        feature = world.make();
        closing = std::make_unique<MainWindowClosing>(feature->settings());
        closing->setActions({
            .hasTray = [this] { return tray; },
            .hideMainWindow = [this] { ++hides; },
            .quit = [this] { ++quits; },
            .terminating = [this] { return quitting; },
            .showCloseHint = [this](std::function<void()> quitInstead) { hints.push_back(std::move(quitInstead)); },
        });
    }
};

// Without a tray closing quits, whatever the choice; with one it hides and
// shows the hint the first time ever, across launches; "quit" quits.
TEST_F(MainWindowClosingTest, ClosingTheMainWindow) {
    tray = false;
    closing->mainWindowClosed();
    EXPECT_EQ(quits, 0) << "on the next turn";
    settle();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(hides, 0);
    EXPECT_TRUE(hints.empty());
    EXPECT_FALSE(world.store.closeHintShown());

    tray = true;
    closing->mainWindowClosed();
    settle();
    EXPECT_EQ(hides, 1);
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_TRUE(world.store.closeHintShown());
    closing->mainWindowClosed();
    settle();
    EXPECT_EQ(hides, 2);
    EXPECT_EQ(hints.size(), 1u) << "once";

    // "改为退出应用" stores the choice and quits.
    hints.front()();
    EXPECT_EQ(world.store.closeWindowBehavior(), CloseWindowBehavior::Quit);
    EXPECT_EQ(quits, 2);

    // Another launch over the same settings, back to the tray.
    world.store.setCloseWindowBehavior(CloseWindowBehavior::KeepInMenuBar);
    launch();
    closing->mainWindowClosed();
    settle();
    EXPECT_EQ(hides, 3);
    EXPECT_EQ(hints.size(), 1u) << "once across launches";
    feature->settings().setCloseWindowBehavior(CloseWindowBehavior::Quit);
    closing->mainWindowClosed();
    settle();
    EXPECT_EQ(quits, 3);
    EXPECT_EQ(hides, 3);

    quitting = true;
    closing->mainWindowClosed();
    settle();
    EXPECT_EQ(quits, 3) << "nothing while quitting";
}

// The hint as the application shows it: a message box that does not block.
TEST(MainWindowClosingHintBox, TheSecondButtonQuitsInstead) {
    int quitInstead = 0;
    QWidget* box = MainWindowClosing::showCloseHintBox([&] { ++quitInstead; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box, qiv::test::patienceMs));
    showAndGrab(*box, QStringLiteral("settings-bridge-close-hint"));
    auto* message = qobject_cast<QMessageBox*>(box);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Qiv 浏览器仍在运行"));
    QPushButton* quit = nullptr;
    for (auto* button : message->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("改为退出应用")) quit = button;
    ASSERT_NE(quit, nullptr);
    QPointer<QWidget> watch(box);
    QTest::mouseClick(quit, Qt::LeftButton);
    settle();
    EXPECT_EQ(quitInstead, 1);
    EXPECT_TRUE(watch.isNull() || !watch->isVisible());
}

}  // namespace
}  // namespace qiv::test
