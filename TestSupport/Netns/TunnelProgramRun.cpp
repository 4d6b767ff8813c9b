#include "TestSupport/Netns/TunnelProgramRun.h"

#include "QivTunnel/Host/HostRouting.h"
#include "TestSupport/Netns/CoreUserTools.h"
#include "TestSupport/Netns/HostTestSupport.h"
#include "TestSupport/Netns/NetnsTest.h"
#include "TestSupport/RunTask.h"

#include <cstring>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qiv::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

bool accepts(const fs::path& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

QString text(const fs::path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace

TunnelProgramRun::TunnelProgramRun(QStringList extraArguments) {
    start(extraArguments);
}

TunnelProgramRun::~TunnelProgramRun() {
    if (running()) {
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(15000)) process_.kill();
        process_.waitForFinished(5000);
    }
}

void TunnelProgramRun::start(const QStringList& extraArguments) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{"--run-dir",         text(runFolder()), "--state-dir",
                          text(stateFolder()), "--core",          text(coreUserToolPath("qiv-standin-core")),
                          "--core-user",       testCoreUser,      "--client",
                          text(selfPath())};
    arguments += extraArguments;
    process_.start(text(selfPath().parent_path() / "qiv-tunnel"), arguments);
    ASSERT_TRUE(process_.waitForStarted(10000));
    // A killed run leaves its socket file behind: wait for one that answers.
    ASSERT_TRUE(spinUntil([&] { return accepts(runFolder() / "manage.sock"); }, 20s));
}

void TunnelProgramRun::killHard() {
    ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
    ASSERT_TRUE(process_.waitForFinished(10000));
}

fs::path TunnelProgramRun::runFolder() {
    return NetnsTest::context().workDir / "run";
}
fs::path TunnelProgramRun::stateFolder() {
    return NetnsTest::context().workDir / "state";
}
fs::path TunnelProgramRun::selfPath() {
    return test::selfPath();
}

namespace TunnelHost {

std::size_t ruleCount(const char* family) {
    std::size_t count = 0;
    const auto rules = ipJSON(std::string(family) + " rule show");
    if (!rules.is_array()) return 0;
    for (const auto& rule : rules) {
        const int priority = rule.value("priority", 0);
        if (priority >= static_cast<int>(HostRouting::corePriority) &&
            priority <= static_cast<int>(HostRouting::tunnelPriority)) {
            ++count;
        }
    }
    return count;
}

std::size_t routeCount(const char* family) {
    const auto routes = ipJSON(std::string(family) + " route show table " + std::to_string(HostRouting::defaultTable));
    return routes.is_array() ? routes.size() : 0;
}

std::vector<std::string> tunLinks() {
    std::vector<std::string> names;
    const auto links = ipJSON("-d link show");
    if (!links.is_array()) return names;
    for (const auto& link : links) {
        if (link.contains("linkinfo") && link["linkinfo"].value("info_kind", "") == "tun") {
            names.push_back(link["ifname"].get<std::string>());
        }
    }
    return names;
}

void expectRestored(const std::string& resolverBefore) {
    for (const char* family : {"-4", "-6"}) {
        EXPECT_EQ(ruleCount(family), 0u) << family << ipJSON(std::string(family) + " rule show");
        EXPECT_EQ(routeCount(family), 0u) << family;
    }
    EXPECT_TRUE(tunLinks().empty());
    EXPECT_EQ(readText("/etc/resolv.conf"), resolverBefore);
}

void expectTunnelled(const std::string& address, const std::string& dns) {
    for (const char* family : {"-4", "-6"}) {
        EXPECT_EQ(ruleCount(family), 5u) << family << ipJSON(std::string(family) + " rule show");
    }
    // IPv4: the TUN's default and the unreachable one beneath it, which is
    // what a crash leaves; IPv6 (none in the profiles here): unreachable.
    EXPECT_EQ(routeCount("-4"), 2u);
    EXPECT_EQ(routeCount("-6"), 1u);
    const auto links = tunLinks();
    ASSERT_EQ(links.size(), 1u);
    const auto routes4 = ipJSON("-4 route show table " + std::to_string(HostRouting::defaultTable));
    ASSERT_TRUE(routes4.is_array() && !routes4.empty());
    EXPECT_EQ(routes4[0]["dev"], links[0]);
    EXPECT_EQ(routes4.back()["type"], "unreachable");
    const auto addresses = ipJSON("-4 addr show dev " + links[0]);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0]["addr_info"][0]["local"], address);
    EXPECT_NE(readText("/etc/resolv.conf").find(dns), std::string::npos);
}

}  // namespace TunnelHost
}  // namespace qiv::test
