#include "TunnelSupport/Service/TunnelPeerRequirement.h"
#include "TunnelSupport/Service/TunnelServiceName.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace qiv {
namespace {

using json = nlohmann::json;

TEST(TunnelServiceName, ReadingTable) {
    const auto described = [](json name) { return json{{"configurationService", name}}; };
    struct Case {
        const char* name;
        std::optional<json> description;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"usable", described("qiv-tunnel.config"), "qiv-tunnel.config"},
        {"leading blank kept", described(" qiv-tunnel"), " qiv-tunnel"},
        {"unexpanded setting", described("$(TEAM).qiv"), std::nullopt},
        {"unexpanded setting inside", described("qiv.$(SUFFIX)"), std::nullopt},
        {"leading dot", described(".qiv"), std::nullopt},
        {"empty", described(""), std::nullopt},
        {"a number", described(5), std::nullopt},
        {"a path", described("../etc/passwd"), std::nullopt},
        {"a slash", described("run/qiv"), std::nullopt},
        {"too long for a socket", described(std::string(101, 'a')), std::nullopt},
        {"longest", described(std::string(100, 'a')), std::string(100, 'a')},
        {"name as an array", described(json::array({"x"})), std::nullopt},
        {"name as an object", described(json::object()), std::nullopt},
        {"no service name", json{{"identifier", "x"}}, std::nullopt},
        {"empty description", json::object(), std::nullopt},
        {"no description", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(TunnelServiceName::read(c.description), c.expected) << c.name;
}

TEST(TunnelPeerRequirement, PathsMustBeAbsoluteAndNormalised) {
    EXPECT_TRUE(TunnelPeerRequirement::make(0, "/usr/lib/qiv/qiv-tunnel"));
    for (const char* path : {"", "qiv-tunnel", "/", "/usr//bin/x", "/usr/./bin/x", "/usr/../bin/x", "/usr/bin/"}) {
        EXPECT_FALSE(TunnelPeerRequirement::make(0, path)) << path;
    }
    EXPECT_FALSE(TunnelPeerRequirement::make(0, std::string("/usr/bin/x\0y", 12)));
    EXPECT_FALSE(TunnelPeerRequirement::make(0, "/" + std::string(4095, 'a')));
}

TEST(TunnelPeerRequirement, CheckTable) {
    const TunnelPeerRequirement requirement{1000, "/usr/bin/qiv-browser"};
    const FileIdentity program{1, 42};
    struct Case {
        const char* name;
        std::optional<FileIdentity> expected;
        TunnelPeer peer;
        TunnelPeerVerdict verdict;
    };
    const Case cases[] = {
        {"same user and program", program, {7, 1000, program, false}, TunnelPeerVerdict::Accepted},
        {"another user", program, {7, 0, program, false}, TunnelPeerVerdict::WrongUser},
        {"another program", program, {7, 1000, FileIdentity{1, 43}, false}, TunnelPeerVerdict::WrongProgram},
        {"unreadable program", program, {7, 1000, std::nullopt, false}, TunnelPeerVerdict::WrongProgram},
        {"expected program missing", std::nullopt, {7, 1000, program, false}, TunnelPeerVerdict::WrongProgram},
        {"replaced program", program, {7, 1000, program, true}, TunnelPeerVerdict::ProgramReplaced},
    };
    for (const Case& c : cases) EXPECT_EQ(check(requirement, c.expected, c.peer), c.verdict) << c.name;
}

TEST(TunnelPeerRequirement, ReadsARunningProcess) {
    const TunnelPeer self = TunnelPeer::ofProcess(getpid(), getuid());
    ASSERT_TRUE(self.executable);
    EXPECT_FALSE(self.executableDeleted);
    EXPECT_EQ(self.executable, FileIdentity::of("/proc/self/exe"));
    EXPECT_FALSE(TunnelPeer::ofProcess(-1, 0).executable);
}

}  // namespace
}  // namespace qiv
