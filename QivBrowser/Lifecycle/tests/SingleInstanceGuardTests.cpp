#include "QivBrowser/Lifecycle/SingleInstanceGuard.h"

#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QFile>
#include <QtCore/QLockFile>
#include <QtCore/QProcess>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace qiv {
namespace {

using Claim = SingleInstanceGuard::Claim;

// A claim started now; its outcome is read once it is there.
struct Running {
    std::optional<Claim> claim;
};

QCoro::Task<void> keep(QCoro::Task<Claim> task, std::shared_ptr<Running> running) {
    running->claim = co_await std::move(task);
}

class SingleInstanceGuardTest : public ::testing::Test {
protected:
    SingleInstanceGuard::Options options() {
        SingleInstanceGuard::Options o;
        o.folder = QString::fromStdString(folder.path().string());
        o.sleeper = &clock;
        return o;
    }

    // Runs `guard`'s claim while advancing the manual clock until it ends.
    Claim claimOnTheClock(SingleInstanceGuard& guard) {
        auto running = std::make_shared<Running>();
        (void)keep(guard.claim(), running);
        for (int step = 0; step < 200 && !running->claim; ++step) {
            test::spinUntil([] { return false; }, std::chrono::milliseconds(2));
            if (!running->claim) clock.advance(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(running->claim.has_value());
        return running->claim.value_or(Claim::Failed);
    }

    test::TemporaryFolder folder;
    test::ManualClock clock;
};

TEST_F(SingleInstanceGuardTest, ASecondLaunchRaisesTheFirstAndIsHandedOver) {
    SingleInstanceGuard first(options());
    int raises = 0;
    QObject::connect(&first, &SingleInstanceGuard::raiseRequested, [&] { ++raises; });
    ASSERT_EQ(test::runTask(first.claim()), Claim::Primary);

    SingleInstanceGuard second(options());
    EXPECT_EQ(test::runTask(second.claim()), Claim::HandedOver);
    EXPECT_EQ(raises, 1);
    EXPECT_TRUE(QFile::exists(first.lockPath()));
}

TEST_F(SingleInstanceGuardTest, TheNameCarriesTheUsersIdSoUsersNeverMeet) {
    SingleInstanceGuard guard(options());
    const QString uid = QString::number(::getuid());
    EXPECT_TRUE(guard.lockPath().endsWith(QStringLiteral("qiv-browser-") + uid + QStringLiteral(".lock")));
    EXPECT_TRUE(guard.socketPath().endsWith(QStringLiteral("qiv-browser-") + uid + QStringLiteral(".socket")));
}

TEST_F(SingleInstanceGuardTest, ALockLeftByAProcessThatDiedIsTakenOverWithItsSocketFile) {
    SingleInstanceGuard guard(options());
    // A holder that dies without letting go, as in a crash.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(guard.lockPath());
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(guard.lockPath()));
    QFile leftSocket(guard.socketPath());
    ASSERT_TRUE(leftSocket.open(QIODevice::WriteOnly));
    leftSocket.close();

    EXPECT_EQ(test::runTask(guard.claim()), Claim::Primary);
    SingleInstanceGuard later(options());
    int raises = 0;
    QObject::connect(&guard, &SingleInstanceGuard::raiseRequested, [&] { ++raises; });
    EXPECT_EQ(test::runTask(later.claim()), Claim::HandedOver);
    EXPECT_EQ(raises, 1);
}

TEST_F(SingleInstanceGuardTest, AHolderThatNeverAnswersFailsTheLaunchOnceTheHandOverTimeIsUp) {
    QLockFile held(QString::fromStdString(folder.path().string()) + QStringLiteral("/qiv-browser-") +
                   QString::number(::getuid()) + QStringLiteral(".lock"));
    ASSERT_TRUE(held.tryLock(0));
    SingleInstanceGuard guard(options());
    EXPECT_EQ(claimOnTheClock(guard), Claim::Failed);
}

TEST_F(SingleInstanceGuardTest, AHolderThatStartsListeningLateIsStillAsked) {
    SingleInstanceGuard first(options());
    int raises = 0;
    QObject::connect(&first, &SingleInstanceGuard::raiseRequested, [&] { ++raises; });
    // Hold the lock as the first launch does before its socket listens.
    QLockFile early(first.lockPath());
    ASSERT_TRUE(early.tryLock(0));
    SingleInstanceGuard second(options());
    auto running = std::make_shared<Running>();
    (void)keep(second.claim(), running);
    test::spinUntil([] { return false; }, std::chrono::milliseconds(20));
    clock.advance(std::chrono::milliseconds(200));
    ASSERT_FALSE(running->claim.has_value());
    early.unlock();
    ASSERT_EQ(test::runTask(first.claim()), Claim::Primary);
    for (int step = 0; step < 50 && !running->claim; ++step) {
        clock.advance(std::chrono::milliseconds(200));
        test::spinUntil([] { return false; }, std::chrono::milliseconds(5));
    }
    EXPECT_EQ(running->claim, Claim::HandedOver);
    EXPECT_EQ(raises, 1);
}

// Run by ASecondProcessRaisesTheFirstAndExitsWithSuccess as the second launch.
TEST(SingleInstanceSecondLaunch, HandsOverToTheRunningOne) {
    const QString folder = qEnvironmentVariable("QIV_SINGLE_INSTANCE_FOLDER");
    if (folder.isEmpty()) GTEST_SKIP() << "runs inside SingleInstanceGuardTest.ASecondProcessRaisesTheFirstAndExitsWithSuccess";
    TimerSleeper sleeper;
    SingleInstanceGuard::Options options;
    options.folder = folder;
    options.sleeper = &sleeper;
    SingleInstanceGuard guard(options);
    EXPECT_EQ(test::runTask(guard.claim()), Claim::HandedOver);
}

TEST_F(SingleInstanceGuardTest, ASecondProcessRaisesTheFirstAndExitsWithSuccess) {
    SingleInstanceGuard first(options());
    int raises = 0;
    QObject::connect(&first, &SingleInstanceGuard::raiseRequested, [&] { ++raises; });
    ASSERT_EQ(test::runTask(first.claim()), Claim::Primary);

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QIV_SINGLE_INSTANCE_FOLDER"), QString::fromStdString(folder.path().string()));
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SingleInstanceSecondLaunch.*")});
    // The first keeps its event loop running, so it can answer.
    ASSERT_TRUE(test::spinUntil([&] { return second.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    const std::string output = second.readAll().toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(second.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(raises, 1);
}

}  // namespace
}  // namespace qiv
