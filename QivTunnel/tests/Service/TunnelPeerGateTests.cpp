#include "QivTunnel/Protocol/TunnelSocketSecurity.h"
#include "QivTunnel/Service/TunnelPeerGate.h"

#include "TestSupport/Netns/HostTestSupport.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace qiv {
namespace {

namespace fs = std::filesystem;

uid_t nobody() {
    const passwd* entry = ::getpwnam("nobody");
    return entry ? entry->pw_uid : 65534;
}

TEST(TunnelSocketFolderTest, OnlyARootOwnedFolderNoOneElseMayWritePasses) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give folders other owners";
    test::TemporaryFolder temp;
    ASSERT_TRUE(temp.valid());
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        bool passes;
    };
    const std::vector<Case> cases = {
        {"root 0755", 0755, 0, true},         {"root 0700", 0700, 0, true},
        {"group may write", 0775, 0, false},  {"others may write", 0757, 0, false},
        {"sticky and open", 01777, 0, false}, {"another owner", 0755, nobody(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = temp.path() / c.name;
        ASSERT_TRUE(fs::create_directory(folder));
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(folder.c_str(), c.owner, 0), 0);
        EXPECT_EQ(!TunnelSocketSecurity::checkFolder(folder).has_value(), c.passes);
    }
    const fs::path good = temp.path() / "root 0755";
    fs::create_directory_symlink(good, temp.path() / "link");
    EXPECT_TRUE(TunnelSocketSecurity::checkFolder(temp.path() / "link"));
    EXPECT_TRUE(TunnelSocketSecurity::checkFolder(temp.path() / "missing"));
    std::FILE* file = std::fopen((temp.path() / "file").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_TRUE(TunnelSocketSecurity::checkFolder(temp.path() / "file"));
}

TEST(TunnelListenTest, ReplacesAStaleSocketButNothingElse) {
    test::TemporaryFolder temp;
    ASSERT_TRUE(temp.valid());
    const fs::path path = temp.path() / "manage.sock";
    const int first = TunnelSocketSecurity::listenAt(path);
    ASSERT_GE(first, 0);
    ::close(first);  // leaves a stale socket file behind
    const int second = TunnelSocketSecurity::listenAt(path);
    ASSERT_GE(second, 0);
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0666u);
    ::close(second);

    const fs::path regular = temp.path() / "not-a-socket";
    std::FILE* file = std::fopen(regular.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_THROW(TunnelSocketSecurity::listenAt(regular), std::runtime_error);
    EXPECT_TRUE(fs::is_regular_file(regular));
    EXPECT_THROW(TunnelSocketSecurity::listenAt("relative.sock"), std::runtime_error);
    EXPECT_THROW(TunnelSocketSecurity::listenAt(temp.path() / std::string(120, 'x')), std::runtime_error);
}

TEST(TunnelPeerGateTest, TheApplicationsOwnBinaryIsAdmittedWithTheKernelsUid) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const TunnelPeerGate gate(test::selfPath());
    const auto verdict = gate.admit(pair[0]);
    ASSERT_TRUE(std::holds_alternative<TunnelPeer>(verdict));
    EXPECT_EQ(std::get<TunnelPeer>(verdict).uid, ::getuid());
    EXPECT_EQ(std::get<TunnelPeer>(verdict).pid, ::getpid());
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST(TunnelPeerGateTest, ACopyOfTheClientBinaryElsewhereIsAnotherProgram) {
    test::TemporaryFolder temp;
    ASSERT_TRUE(temp.valid());
    const fs::path copy = temp.path() / "qiv-browser";
    fs::copy_file(test::selfPath(), copy);
    // The server expects the copy; this process runs the original.
    const TunnelPeerGate gate(copy);
    const auto verdict = gate.judge(TunnelPeer::ofProcess(::getpid(), ::getuid()));
    ASSERT_TRUE(std::holds_alternative<TunnelPeerGate::Refusal>(verdict));
    EXPECT_EQ(std::get<TunnelPeerGate::Refusal>(verdict).code, TunnelPeerGate::Refusal::Code::WrongProgram);
    EXPECT_EQ(std::get<TunnelPeerGate::Refusal>(verdict).text, "只有 Qiv 浏览器可以使用隧道服务");
}

TEST(TunnelPeerGateTest, ADeletedExecutableIsAskedToRestart) {
    test::TemporaryFolder temp;
    ASSERT_TRUE(temp.valid());
    const fs::path app = temp.path() / "qiv-browser";
    fs::copy_file("/bin/sleep", app);
    fs::permissions(app, fs::perms::owner_all);
    pid_t child = 0;
    std::string program = app.string();
    std::string seconds = "30";
    char* argv[] = {program.data(), seconds.data(), nullptr};
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // An upgrade: the running program's file is replaced by a new one.
    for (int i = 0; i < 200 && fs::read_symlink("/proc/" + std::to_string(child) + "/exe") != app; ++i) ::usleep(5000);
    fs::remove(app);
    fs::copy_file("/bin/sleep", app);
    const TunnelPeerGate gate(app);
    const auto verdict = gate.judge(TunnelPeer::ofProcess(child, ::getuid()));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(std::holds_alternative<TunnelPeerGate::Refusal>(verdict));
    EXPECT_EQ(std::get<TunnelPeerGate::Refusal>(verdict).code, TunnelPeerGate::Refusal::Code::RestartRequired);
    EXPECT_NE(std::get<TunnelPeerGate::Refusal>(verdict).text.find("重新打开"), std::string::npos);
}

TEST(TunnelPeerGateTest, AnotherUsersProcessIsAdmittedAsThatUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to change user";
    test::TemporaryFolder temp(test::TemporaryFolder::Reach::EveryUser);
    ASSERT_TRUE(temp.valid());
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
    const fs::path path = temp.path() / "manage.sock";
    const int listener = TunnelSocketSecurity::listenAt(path);
    ASSERT_GE(listener, 0);
    const uid_t other = nobody();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls after fork.
        if (::setgid(other) != 0 || ::setuid(other) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) ::_exit(3);
        char byte = 0;
        (void)::read(fd, &byte, 1);
        ::_exit(0);
    }
    // A child that cannot connect must fail the test, not leave accept() waiting.
    pollfd incoming{listener, POLLIN, 0};
    if (::poll(&incoming, 1, 60'000) != 1) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(listener);
        FAIL() << "the other user's process never connected";
    }
    const int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    const TunnelPeerGate gate(test::selfPath());
    const auto verdict = gate.admit(accepted);
    ::close(accepted);
    ::close(listener);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(std::holds_alternative<TunnelPeer>(verdict));
    EXPECT_EQ(std::get<TunnelPeer>(verdict).uid, other);
}

}  // namespace
}  // namespace qiv
