#include "QivBrowser/Lifecycle/AppDelegate.h"

#include "CoreKit/Async/OneShot.h"

#include "QivBrowser/Lifecycle/MainWindow.h"
#include "QivBrowser/Lifecycle/SingleInstanceGuard.h"
#include "QivBrowser/Lifecycle/WindowControlButton.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/Patience.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace qiv {
namespace {

class AppDelegateTest : public ::testing::Test {
protected:
    AppDelegate::Options options(bool tray) {
        return {[this] { ++terminations; },
                [this](const QString& title, const QString&) { refusals << title; },
                [tray] { return tray; }};
    }

    int terminations = 0;
    QStringList refusals;
};

class QuitSignalTest : public AppDelegateTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuitSignalTest, ASignalDeliveredToTheProcessIsAQuitRequest) {
    AppDelegate delegate(options(false));
    int hookRuns = 0;
    delegate.setPrepareTermination([&]() -> QCoro::Task<void> {
        ++hookRuns;
        co_return;
    });
    delegate.listenForQuitRequests();
    ASSERT_EQ(::kill(::getpid(), GetParam()), 0);
    ASSERT_TRUE(test::spinUntil([&] { return terminations == 1; }));
    EXPECT_EQ(hookRuns, 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

TEST_F(AppDelegateTest, TwoSignalsWhileTheHookRunsRunItOnce) {
    AppDelegate delegate(options(false));
    int hookRuns = 0;
    OneShot<bool> release(false);
    delegate.setPrepareTermination([&]() -> QCoro::Task<void> {
        ++hookRuns;
        co_await release.wait();
    });
    delegate.listenForQuitRequests();
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(test::spinUntil([&] { return hookRuns == 1; }));
    ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
    ASSERT_TRUE(test::spinUntil([&] { return delegate.quitCoordinator().isPending(); }));
    QTest::qWait(50);
    release.resolve(true);
    ASSERT_TRUE(test::spinUntil([&] { return terminations == 1; }));
    EXPECT_EQ(hookRuns, 1);
}

struct CloseCase {
    const char* name;
    bool tray;
    bool hiddenAfter;
    int terminations;
};

class MainWindowCloseTest : public AppDelegateTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(MainWindowCloseTest, ClosingTheMainWindowHidesItBehindATrayOrQuits) {
    const CloseCase& c = GetParam();
    AppDelegate delegate(options(c.tray));
    MainWindow window;
    delegate.adoptMainWindow(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    QTest::mouseClick(window.closeButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(!window.isVisible(), c.hiddenAfter);
    EXPECT_EQ(terminations, c.terminations);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainWindowCloseTest,
                         ::testing::Values(CloseCase{"WithATrayItHides", true, true, 0},
                                           CloseCase{"WithoutATrayItQuits", false, false, 1}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, TheLaunchCheckWaitsForTheOpenerAndAReopenBringsTheHiddenWindowBack) {
    AppDelegate delegate(options(true));
    MainWindow window;
    delegate.adoptMainWindow(window);
    int opens = 0;
    delegate.didFinishLaunching();
    QCoreApplication::processEvents();
    EXPECT_EQ(opens, 0);
    delegate.windowPresenter().registerOpener([&] {
        ++opens;
        window.show();
    });
    EXPECT_EQ(opens, 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    window.close();
    EXPECT_FALSE(window.isVisible());
    delegate.reopen();
    EXPECT_EQ(opens, 2);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(AppDelegateTest, ASecondLaunchBringsTheHiddenMainWindowBack) {
    AppDelegate delegate(options(true));
    MainWindow window;
    delegate.adoptMainWindow(window);
    delegate.windowPresenter().registerOpener([&] { window.show(); });
    test::TemporaryFolder folder;
    test::ManualClock clock;
    SingleInstanceGuard::Options guardOptions;
    guardOptions.folder = QString::fromStdString(folder.path().string());
    guardOptions.sleeper = &clock;
    SingleInstanceGuard running(guardOptions);
    QObject::connect(&running, &SingleInstanceGuard::raiseRequested, &delegate, &AppDelegate::reopen);
    ASSERT_EQ(test::runTask(running.claim()), SingleInstanceGuard::Claim::Primary);
    ASSERT_FALSE(window.isVisible());

    SingleInstanceGuard second(guardOptions);
    EXPECT_EQ(test::runTask(second.claim()), SingleInstanceGuard::Claim::HandedOver);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(AppDelegateTest, LaunchOptionsGiveTheLightFusionStyleAndKeepTheApplicationWithoutWindows) {
    AppDelegate delegate(options(false));
    delegate.willFinishLaunching();
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 200);
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("qiv-browser"));
}

}  // namespace
}  // namespace qiv
