#include "QivBrowser/Lifecycle/SingleInstanceGuard.h"

#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QFile>
#include <QtCore/QLockFile>
#include <QtCore/QProcess>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
    if (folder.isEmpty())
        GTEST_SKIP() << "runs inside SingleInstanceGuardTest.ASecondProcessRaisesTheFirstAndExitsWithSuccess";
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
    second.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=SingleInstanceSecondLaunch.*")});
    // The first keeps its event loop running, so it can answer.
    ASSERT_TRUE(test::spinUntil([&] { return second.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    const std::string output = second.readAll().toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(second.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(raises, 1);
}

// What another local user leaves in a folder everyone can write, done by a
// real process of the user "nobody": folders, a lock file that looks held by
// a live process, and a socket that answers every launch as the running
// application would.
struct InstancePlant {
    std::vector<std::string> folders;  // made 0777
    std::string lockPath;              // empty: no lock
    std::string lockBytes;
    std::string socketPath;  // empty: no socket
};

class InstancePlanter {
public:
    explicit InstancePlanter(const InstancePlant& plant) {
        const passwd* entry = ::getpwnam("nobody");
        const uid_t uid = entry ? entry->pw_uid : 65534;
        const gid_t gid = entry ? entry->pw_gid : 65534;
        int ready[2];
        if (::pipe(ready) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            // Only async-signal-safe calls after fork.
            ::close(ready[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
            for (const std::string& folder : plant.folders) {
                if (::mkdir(folder.c_str(), 0777) != 0 || ::chmod(folder.c_str(), 0777) != 0) ::_exit(3);
            }
            if (!plant.lockPath.empty()) {
                const int fd = ::open(plant.lockPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (fd < 0 || ::write(fd, plant.lockBytes.data(), plant.lockBytes.size()) < 0) ::_exit(4);
                ::close(fd);
            }
            int listener = -1;
            if (!plant.socketPath.empty()) {
                listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::strncpy(address.sun_path, plant.socketPath.c_str(), sizeof(address.sun_path) - 1);
                if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                    ::chmod(plant.socketPath.c_str(), 0777) != 0 || ::listen(listener, 8) != 0)
                    ::_exit(5);
            }
            const char byte = 'r';
            (void)::write(ready[1], &byte, 1);
            ::close(ready[1]);
            if (listener < 0) ::_exit(0);
            for (;;) {
                const int peer = ::accept(listener, nullptr, nullptr);
                if (peer < 0) continue;
                char line[64];
                (void)::read(peer, line, sizeof line);
                (void)::write(peer, "ok\n", 3);
                ::close(peer);
            }
        }
        ::close(ready[1]);
        char byte = 0;
        planted_ = child_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~InstancePlanter() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    bool planted() const { return planted_; }

private:
    pid_t child_ = -1;
    bool planted_ = false;
};

// Sets an environment variable (or clears it, with none) for one scope.
class InstanceEnvironment {
public:
    InstanceEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = ::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~InstanceEnvironment() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::vector<std::string> instanceFolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

// The bytes of a lock that a live process holds: this one, so the lock never looks stale.
std::string instanceLiveLockBytes(const std::filesystem::path& scratch) {
    QLockFile lock(QString::fromStdString((scratch / "sample.lock").string()));
    if (!lock.tryLock(0)) return {};
    QFile file(QString::fromStdString((scratch / "sample.lock").string()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// Private folders whose paths leave no room for a socket's address (a long
// TMPDIR, a deep home) are passed over: the launch takes the system's /tmp
// rather than failing to listen, and a later launch is still handed over.
TEST_F(SingleInstanceGuardTest, FoldersTooLongForASocketArePassedOverForTheSystemsTemporaryFolder) {
    namespace fs = std::filesystem;
    fs::path deep = folder.path();
    while (deep.string().size() < 120) deep /= "a-folder-with-a-rather-long-name";
    for (const char* name : {"runtime", "tmp", "cache"}) {
        fs::create_directories(deep / name);
        fs::permissions(deep / name, fs::perms::owner_all);
    }
    InstanceEnvironment runtime("XDG_RUNTIME_DIR", (deep / "runtime").string());
    InstanceEnvironment temporary("TMPDIR", (deep / "tmp").string());
    InstanceEnvironment cache("XDG_CACHE_HOME", (deep / "cache").string());
    const QString expected = QStringLiteral("/tmp/qiv-browser-") + QString::number(::getuid());
    EXPECT_EQ(SingleInstanceGuard::privateFolder(), expected);

    SingleInstanceGuard::Options o;
    o.sleeper = &clock;
    SingleInstanceGuard first(o);
    EXPECT_TRUE(first.socketPath().startsWith(expected + QLatin1Char('/'))) << first.socketPath().toStdString();
    ASSERT_EQ(claimOnTheClock(first), Claim::Primary);
    SingleInstanceGuard later(o);
    EXPECT_EQ(test::runTask(later.claim()), Claim::HandedOver);
}

TEST_F(SingleInstanceGuardTest, WithoutARuntimeFolderAnotherUsersLockOrSocketNeverStopsTheLaunch) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    namespace fs = std::filesystem;
    const std::string uid = std::to_string(::getuid());
    const passwd* self = ::getpwuid(::getuid());
    ASSERT_NE(self, nullptr);
    const std::string lockBytes = instanceLiveLockBytes(folder.path());
    ASSERT_FALSE(lockBytes.empty());
    struct Case {
        const char* name;
        // The folders nobody makes in the shared temporary folder, by name.
        std::vector<std::string> folders;
        // Where in it the lock and the socket go ("" for none).
        std::string lockIn;
        std::string socketIn;
    };
    // With no XDG_RUNTIME_DIR the platform's own fallback is "runtime-<user>" in the
    // temporary folder: taken first, so the old guard ended up in the shared folder.
    const std::string runtime = std::string("runtime-") + self->pw_name;
    const std::string own = "qiv-browser-" + uid;
    const std::vector<Case> cases = {
        {"a lock that looks held", {runtime}, ".", ""},
        {"a lock and a socket that answers", {runtime}, ".", "."},
        {"the private folder's name taken too, with a lock and a socket in it", {runtime, own}, own, own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Another user plants into it, so it must be reachable from theirs.
        test::TemporaryFolder box(test::TemporaryFolder::Reach::EveryUser);
        ASSERT_TRUE(box.valid());
        const fs::path shared = box.path() / "tmp";
        fs::create_directories(shared);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        ASSERT_EQ(::chmod(box.path().c_str(), 0755), 0);
        InstancePlant plant;
        for (const std::string& name : c.folders) plant.folders.push_back((shared / name).string());
        const std::string base = "qiv-browser-" + uid;
        if (!c.lockIn.empty()) {
            plant.lockPath = (shared / c.lockIn / (base + ".lock")).lexically_normal().string();
            plant.lockBytes = lockBytes;
        }
        if (!c.socketIn.empty())
            plant.socketPath = (shared / c.socketIn / (base + ".socket")).lexically_normal().string();
        InstancePlanter planter(plant);
        ASSERT_TRUE(planter.planted());

        InstanceEnvironment noRuntime("XDG_RUNTIME_DIR", std::nullopt);
        InstanceEnvironment temporary("TMPDIR", shared.string());
        InstanceEnvironment cache("XDG_CACHE_HOME", (box.path() / "cache").string());
        SingleInstanceGuard::Options o;
        o.sleeper = &clock;
        SingleInstanceGuard guard(o);
        EXPECT_EQ(claimOnTheClock(guard), Claim::Primary);

        // The guard's folder is the user's own and closed to everyone else.
        const fs::path used = fs::path(guard.lockPath().toStdString()).parent_path();
        struct stat attributes {};
        ASSERT_EQ(::lstat(used.c_str(), &attributes), 0);
        EXPECT_TRUE(S_ISDIR(attributes.st_mode));
        EXPECT_EQ(attributes.st_uid, ::geteuid());
        EXPECT_EQ(attributes.st_mode & 0777, 0700u);
        EXPECT_NE(used, shared);
        if (c.folders.size() > 1) EXPECT_EQ(used, box.path() / "cache" / "qiv-browser");

        // And it still hands a later launch over to this one.
        SingleInstanceGuard later(o);
        EXPECT_EQ(test::runTask(later.claim()), Claim::HandedOver);
    }
}

TEST_F(SingleInstanceGuardTest, WithEveryPrivateFolderTakenByAnotherUserTheLaunchStillGoesAhead) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    namespace fs = std::filesystem;
    // Another user plants into it, so it must be reachable from theirs.
    test::TemporaryFolder box(test::TemporaryFolder::Reach::EveryUser);
    ASSERT_TRUE(box.valid());
    ASSERT_EQ(::chmod(box.path().c_str(), 0777), 0);
    const fs::path shared = box.path() / "tmp";
    const fs::path cache = box.path() / "cache";
    const std::string uid = std::to_string(::getuid());
    InstancePlanter planter(InstancePlant{.folders = {shared.string(), (shared / ("qiv-browser-" + uid)).string(),
                                                      cache.string(), (cache / "qiv-browser").string()},
                                          .lockPath = "",
                                          .lockBytes = "",
                                          .socketPath = ""});
    ASSERT_TRUE(planter.planted());
    InstanceEnvironment noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    InstanceEnvironment temporary("TMPDIR", shared.string());
    InstanceEnvironment cacheHome("XDG_CACHE_HOME", cache.string());
    EXPECT_EQ(SingleInstanceGuard::privateFolder(), QString());
    SingleInstanceGuard::Options o;
    o.sleeper = &clock;
    SingleInstanceGuard guard(o);
    EXPECT_EQ(claimOnTheClock(guard), Claim::Primary);
    EXPECT_EQ(instanceFolderEntries(shared), std::vector<std::string>{"qiv-browser-" + uid})
        << "nothing of the guard's there";
    EXPECT_TRUE(instanceFolderEntries(shared / ("qiv-browser-" + uid)).empty());
}

TEST_F(SingleInstanceGuardTest, ALockOrSocketAnotherUserOwnsInTheFolderIsNeverTrusted) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    namespace fs = std::filesystem;
    const std::string lockBytes = instanceLiveLockBytes(folder.path());
    ASSERT_FALSE(lockBytes.empty());
    // Another user plants into it, so it must be reachable from theirs.
    test::TemporaryFolder box(test::TemporaryFolder::Reach::EveryUser);
    ASSERT_TRUE(box.valid());
    const fs::path open = box.path() / "open";
    fs::create_directories(open);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(box.path().c_str(), 0755), 0);
    SingleInstanceGuard::Options o;
    o.folder = QString::fromStdString(open.string());
    o.sleeper = &clock;
    SingleInstanceGuard guard(o);
    InstancePlanter planter(InstancePlant{.folders = {},
                                          .lockPath = guard.lockPath().toStdString(),
                                          .lockBytes = lockBytes,
                                          .socketPath = guard.socketPath().toStdString()});
    ASSERT_TRUE(planter.planted());
    EXPECT_EQ(claimOnTheClock(guard), Claim::Primary);
    struct stat attributes {};
    ASSERT_EQ(::lstat(guard.socketPath().toLocal8Bit().constData(), &attributes), 0);
    EXPECT_EQ(attributes.st_uid, ::geteuid()) << "the socket is the guard's own now";
}

// Run by the tests below as a launch of its own: claims as the application
// does, with the folders in the environment, and ends as it would; a launch
// told to hold says so on its output once it runs and keeps running.
TEST(SingleInstanceLaunch, AsTheApplicationDoes) {
    const QString profile = qEnvironmentVariable("QIV_SINGLE_INSTANCE_PROFILE");
    if (profile.isEmpty()) GTEST_SKIP() << "runs inside the tests that start launches of their own";
    TimerSleeper sleeper;
    SingleInstanceGuard::Options options;
    options.folder = qEnvironmentVariable("QIV_SINGLE_INSTANCE_FOLDER");
    options.profileFolder = profile;
    options.sleeper = &sleeper;
    // Where nothing could answer, the caller has it try once rather than wait out real time.
    if (const QString time = qEnvironmentVariable("QIV_SINGLE_INSTANCE_HAND_OVER_MS"); !time.isEmpty()) {
        options.handOverTime = std::chrono::milliseconds(time.toInt());
    }
    SingleInstanceGuard guard(options);
    const Claim claim = test::runTask(guard.claim());
    if (const std::optional<int> status = SingleInstanceGuard::endOfLaunch(claim)) std::exit(*status);
    if (qEnvironmentVariableIsSet("QIV_SINGLE_INSTANCE_HOLD")) {
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exec();
    }
}

// A launch of this test program as the application, in `environment`.
struct InstanceLaunch {
    QProcess process;
    std::string output;  // standard output
    std::string errors;  // standard error

    InstanceLaunch(QProcessEnvironment environment, bool hold) {
        if (hold) environment.insert(QStringLiteral("QIV_SINGLE_INSTANCE_HOLD"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=SingleInstanceLaunch.AsTheApplicationDoes")});
    }
    ~InstanceLaunch() {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished();
    }
    // Until it says it holds the profile, or has ended.
    bool holds() {
        test::spinUntil(
            [&] {
                output += process.readAllStandardOutput().toStdString();
                return output.find("held\n") != std::string::npos || process.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(60));
        return output.find("held\n") != std::string::npos;
    }
    bool ended() {
        const bool done =
            test::spinUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(60));
        output += process.readAllStandardOutput().toStdString();
        errors += process.readAllStandardError().toStdString();
        return done;
    }
};

// The places the guard meets a later launch in: the runtime folder, the
// temporary folder's own folder, the cache folder when another user holds
// that one, and none when the home is also so long that the cache folder's
// socket would not fit. The lock is in the profile's folder, so a later
// launch is handed over where there is a socket, and where there is none it
// cannot reach the first, says so and ends with failure: never a second copy
// on one profile. A launch after the first has gone runs.
TEST_F(SingleInstanceGuardTest, EveryPlaceOfTheGuardKeepsASecondCopyOffTheProfile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    namespace fs = std::filesystem;
    const std::string uid = std::to_string(::getuid());
    enum class Place { Runtime, Temporary, Cache, None };
    struct Case {
        const char* name;
        bool runtime;             // an XDG_RUNTIME_DIR of the user's
        bool takenByAnotherUser;  // the temporary folder's "qiv-browser-<uid>"
        bool longHome;
        Place place;
        Claim later;
    };
    const std::vector<Case> cases = {
        {"the runtime folder", true, true, true, Place::Runtime, Claim::HandedOver},
        {"the temporary folder's own", false, false, false, Place::Temporary, Claim::HandedOver},
        {"a long home, the temporary folder's own", false, false, true, Place::Temporary, Claim::HandedOver},
        {"another user's folder: the cache folder", false, true, false, Place::Cache, Claim::HandedOver},
        {"another user's folder and a long home: no socket", false, true, true, Place::None, Claim::Unreachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Another user plants into it, so it must be reachable from theirs.
        test::TemporaryFolder box(test::TemporaryFolder::Reach::EveryUser);
        ASSERT_TRUE(box.valid());
        ASSERT_EQ(::chmod(box.path().c_str(), 0755), 0);
        const fs::path shared = box.path() / "tmp";
        fs::create_directories(shared);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        const fs::path runtime = box.path() / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        fs::path home = box.path() / "home";
        while (c.longHome && home.string().size() < 90) home /= "a-rather-long-folder-name";
        fs::create_directories(home);
        const fs::path cacheFolder = home / ".cache" / "qiv-browser";
        ASSERT_EQ(c.longHome, (cacheFolder / ("qiv-browser-" + uid + ".socket")).string().size() > 106);
        const fs::path profile = home / ".config" / "com.example.qiv";
        InstancePlant plant;
        if (c.takenByAnotherUser) plant.folders.push_back((shared / ("qiv-browser-" + uid)).string());
        InstancePlanter planter(plant);
        ASSERT_TRUE(planter.planted());

        InstanceEnvironment runtimeFolder("XDG_RUNTIME_DIR",
                                          c.runtime ? std::optional(runtime.string()) : std::nullopt);
        InstanceEnvironment temporary("TMPDIR", shared.string());
        InstanceEnvironment homeFolder("HOME", home.string());
        InstanceEnvironment noCache("XDG_CACHE_HOME", std::nullopt);
        SingleInstanceGuard::Options o;
        o.profileFolder = QString::fromStdString(profile.string());
        o.sleeper = &clock;

        auto first = std::make_unique<SingleInstanceGuard>(o);
        int raises = 0;
        QObject::connect(first.get(), &SingleInstanceGuard::raiseRequested, [&] { ++raises; });
        ASSERT_EQ(claimOnTheClock(*first), Claim::Primary);
        EXPECT_EQ(first->profileLockPath().toStdString(), (profile / "qiv-browser.lock").string());
        const fs::path socket = first->socketPath().toStdString();
        switch (c.place) {
            case Place::Runtime: EXPECT_EQ(socket.parent_path(), runtime); break;
            case Place::Temporary: EXPECT_EQ(socket.parent_path(), shared / ("qiv-browser-" + uid)); break;
            case Place::Cache: EXPECT_EQ(socket.parent_path(), cacheFolder); break;
            case Place::None: EXPECT_TRUE(socket.empty()) << socket; break;
        }
        if (!socket.empty()) EXPECT_TRUE(fs::is_socket(socket)) << socket;

        SingleInstanceGuard later(o);
        EXPECT_EQ(claimOnTheClock(later), c.later);
        EXPECT_EQ(raises, c.later == Claim::HandedOver ? 1 : 0);

        // A second copy started as a program of its own ends as the later launch did.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QIV_SINGLE_INSTANCE_PROFILE"), o.profileFolder);
        if (c.later == Claim::Unreachable)
            environment.insert(QStringLiteral("QIV_SINGLE_INSTANCE_HAND_OVER_MS"), QStringLiteral("0"));
        InstanceLaunch second(environment, false);
        ASSERT_TRUE(second.ended());
        EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.process.exitCode(), c.later == Claim::HandedOver ? 0 : 1) << second.errors;
        if (c.later == Claim::Unreachable) {
            EXPECT_NE(second.errors.find(SingleInstanceGuard::failureText(Claim::Unreachable).toStdString()),
                      std::string::npos)
                << second.errors;
        }
        EXPECT_EQ(raises, c.later == Claim::HandedOver ? 2 : 0);

        // Once the first has gone, the next launch is the application.
        first.reset();
        SingleInstanceGuard next(o);
        EXPECT_EQ(claimOnTheClock(next), Claim::Primary);
    }
}

// A copy killed while it runs (as in a crash) keeps the profile only as long
// as it lives: meanwhile a launch that cannot reach it (it looks for the
// socket in another folder) is refused and one that can is handed over;
// afterwards the next launch runs and listens in place of the dead one's
// socket.
TEST_F(SingleInstanceGuardTest, ACopyThatCrashedLeavesTheProfileToTheNextLaunch) {
    namespace fs = std::filesystem;
    const fs::path profile = folder.path() / "profile";
    const fs::path sockets = folder.path() / "sockets";
    const fs::path elsewhere = folder.path() / "elsewhere";
    for (const fs::path& made : {sockets, elsewhere}) {
        fs::create_directories(made);
        fs::permissions(made, fs::perms::owner_all);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QIV_SINGLE_INSTANCE_PROFILE"), QString::fromStdString(profile.string()));
    environment.insert(QStringLiteral("QIV_SINGLE_INSTANCE_FOLDER"), QString::fromStdString(sockets.string()));
    InstanceLaunch holder(environment, true);
    ASSERT_TRUE(holder.holds()) << holder.output;

    SingleInstanceGuard::Options o;
    o.profileFolder = QString::fromStdString(profile.string());
    o.sleeper = &clock;
    o.folder = QString::fromStdString(elsewhere.string());
    SingleInstanceGuard unreached(o);
    EXPECT_EQ(claimOnTheClock(unreached), Claim::Unreachable);
    EXPECT_FALSE(fs::exists(elsewhere / ("qiv-browser-" + std::to_string(::getuid()) + ".socket")));
    o.folder = QString::fromStdString(sockets.string());
    SingleInstanceGuard reached(o);
    EXPECT_EQ(claimOnTheClock(reached), Claim::HandedOver);

    holder.process.kill();  // SIGKILL: nothing of its own runs on the way out
    ASSERT_TRUE(holder.ended());
    ASSERT_TRUE(fs::exists(reached.socketPath().toStdString())) << "the dead copy's socket file is left";
    SingleInstanceGuard next(o);
    EXPECT_EQ(claimOnTheClock(next), Claim::Primary);
    SingleInstanceGuard after(o);
    EXPECT_EQ(claimOnTheClock(after), Claim::HandedOver);
}

// Makes a folder unwritable for as long as it lives: closed to its owner's
// writing, and, for root, which writes wherever it likes, mounted read-only in
// a mount namespace of this thread's own (which the launches it starts share).
class InstanceUnwritableFolder {
public:
    explicit InstanceUnwritableFolder(const std::filesystem::path& folder) : folder_(folder) {
        if (::geteuid() != 0) {
            made_ = ::chmod(folder.c_str(), 0500) == 0;
            return;
        }
        static const bool ownMounts =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        made_ = ownMounts && ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~InstanceUnwritableFolder() {
        if (::geteuid() != 0)
            ::chmod(folder_.c_str(), 0700);
        else if (made_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    // Whether a file can no longer be made in it.
    bool made() const {
        const std::string probe = (folder_ / "probe").string();
        const int descriptor = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (descriptor < 0) return made_;
        ::close(descriptor);
        ::unlink(probe.c_str());
        return false;
    }

private:
    std::filesystem::path folder_;
    bool made_ = false;
};

// Whatever is at the profile's lock, two copies never run on the profile: a
// lock path that is no regular file counts as held (the launch is refused as
// the second copy is), a profile folder that cannot be written is locked all
// the same, and deleting the lock file while the first copy runs does not free
// the profile. The first copy is a guard of this process, then a program of
// its own; the later launches look for its socket elsewhere, so cannot reach
// it: the one in this process is refused and the program says why and ends
// with failure. Once the first has gone, the next launch runs.
TEST_F(SingleInstanceGuardTest, NothingAtTheProfilesLockLetsASecondCopyIn) {
    namespace fs = std::filesystem;
    const std::string lockName = "qiv-browser.lock";
    const struct Case {
        const char* name;
        // Before the first copy, and while it runs.
        std::function<void(const fs::path& profile)> before;
        std::function<void(const fs::path& profile)> whileFirstRuns;
        bool unwritable;
        bool firstRuns;
    } cases[] = {
        {"a folder at the lock path", [&](const fs::path& profile) { fs::create_directories(profile / lockName); },
         {}, false, false},
        {"a link at the lock path",
         [&](const fs::path& profile) { fs::create_symlink(profile / "elsewhere.lock", profile / lockName); }, {},
         false, false},
        {"a profile folder that cannot be written", {}, {}, true, true},
        {"a profile folder that cannot be written, with a lock file that cannot either",
         [&](const fs::path& profile) {
             QFile file(QString::fromStdString((profile / lockName).string()));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.setPermissions(QFileDevice::ReadOwner);
         },
         {}, true, true},
        {"the lock file deleted while the first runs", {},
         [&](const fs::path& profile) { ASSERT_TRUE(fs::remove(profile / lockName)); }, false, true},
        {"the lock file deleted and made again while the first runs", {},
         [&](const fs::path& profile) {
             ASSERT_TRUE(fs::remove(profile / lockName));
             QFile file(QString::fromStdString((profile / lockName).string()));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         false, true},
    };
    for (const Case& c : cases) {
        for (const bool firstIsAProgram : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (firstIsAProgram ? ", the first a program" : ", the first in here"));
            test::TemporaryFolder box;
            const fs::path profile = box.path() / "profile";
            const fs::path sockets = box.path() / "sockets";
            const fs::path elsewhere = box.path() / "elsewhere";
            for (const fs::path& made : {profile, sockets, elsewhere}) {
                fs::create_directories(made);
                fs::permissions(made, fs::perms::owner_all);
            }
            if (c.before) c.before(profile);
            std::optional<InstanceUnwritableFolder> unwritable;
            if (c.unwritable) {
                unwritable.emplace(profile);
                ASSERT_TRUE(unwritable->made());
            }
            SingleInstanceGuard::Options o;
            o.profileFolder = QString::fromStdString(profile.string());
            o.sleeper = &clock;
            o.folder = QString::fromStdString(sockets.string());
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QIV_SINGLE_INSTANCE_PROFILE"), o.profileFolder);
            environment.insert(QStringLiteral("QIV_SINGLE_INSTANCE_FOLDER"), o.folder);
            environment.insert(QStringLiteral("QIV_SINGLE_INSTANCE_HAND_OVER_MS"), QStringLiteral("0"));

            std::unique_ptr<SingleInstanceGuard> first;
            std::unique_ptr<InstanceLaunch> firstProgram;
            if (firstIsAProgram) {
                firstProgram = std::make_unique<InstanceLaunch>(environment, true);
                ASSERT_EQ(firstProgram->holds(), c.firstRuns) << firstProgram->output;
            } else {
                first = std::make_unique<SingleInstanceGuard>(o);
                ASSERT_EQ(claimOnTheClock(*first), c.firstRuns ? Claim::Primary : Claim::Unreachable);
            }
            if (c.whileFirstRuns) c.whileFirstRuns(profile);

            o.folder = QString::fromStdString(elsewhere.string());
            SingleInstanceGuard later(o);
            EXPECT_EQ(claimOnTheClock(later), Claim::Unreachable);
            environment.insert(QStringLiteral("QIV_SINGLE_INSTANCE_FOLDER"), o.folder);
            InstanceLaunch second(environment, false);
            ASSERT_TRUE(second.ended());
            EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(second.process.exitCode(), 1) << second.errors;
            EXPECT_NE(second.errors.find(SingleInstanceGuard::failureText(Claim::Unreachable).toStdString()),
                      std::string::npos)
                << second.errors;
            EXPECT_EQ(second.output.find("held\n"), std::string::npos);

            // The first gone, the next launch runs where anything could.
            first.reset();
            if (firstProgram) {
                firstProgram->process.kill();
                ASSERT_TRUE(firstProgram->ended());
            }
            SingleInstanceGuard next(o);
            EXPECT_EQ(claimOnTheClock(next), c.firstRuns ? Claim::Primary : Claim::Unreachable);
        }
    }
}

}  // namespace
}  // namespace qiv
