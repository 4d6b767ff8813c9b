#include "TestSupport/Netns/NetnsTest.h"

#include "TestSupport/Netns/HostTestSupport.h"
#include "TestSupport/Netns/NetnsPair.h"
#include "TestSupport/TemporaryFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace qiv::test::NetnsTest {
namespace {

constexpr const char* nearVariable = "QIV_NETNS_NEAR";
constexpr const char* farVariable = "QIV_NETNS_FAR";
constexpr const char* logVariable = "QIV_NETNS_FAR_LOG";
constexpr const char* workVariable = "QIV_NETNS_WORK";

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

bool isInside() {
    return !variable(nearVariable).empty();
}

Context context() {
    return Context{variable(nearVariable), variable(farVariable), variable(logVariable), variable(workVariable)};
}

Outcome runCurrentTestInside(const std::string& httpStatus) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return runSelfInside({std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()}, httpStatus);
}

Outcome runSelfInside(const std::vector<std::string>& arguments, const std::string& httpStatus) {
    Outcome outcome;
    std::string whyNot;
    NetnsPair pair = NetnsPair::create(&whyNot);
    if (!pair.valid()) {
        outcome.skipReason = "network namespace test skipped: " + whyNot;
        return outcome;
    }
    // The programs run as other users must reach into it.
    TemporaryFolder folder(TemporaryFolder::Reach::EveryUser);
    const auto farLog = folder.path() / "far.log";
    const auto work = folder.path() / "work";
    std::filesystem::create_directories(work);
    // Searchable by the unprivileged users tests run programs as; writable by root only.
    using std::filesystem::perms;
    std::filesystem::permissions(folder.path(), perms::owner_all | perms::group_exec | perms::others_exec);
    std::filesystem::permissions(
        work, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec);
    FarSide far(pair.farName(), farLog, httpStatus);
    if (!far.error().empty()) {
        outcome.skipReason = "network namespace test skipped: " + far.error();
        return outcome;
    }
    const auto resolver = folder.path() / "resolv.conf";
    std::ofstream(resolver) << "nameserver " << NetnsPair::farAddress << "\n";

    const std::string self = selfPath().string();
    if (self.empty()) {
        outcome.skipReason = "network namespace test skipped: cannot find the test binary";
        return outcome;
    }
    ::setenv(nearVariable, pair.nearName().c_str(), 1);
    ::setenv(farVariable, pair.farName().c_str(), 1);
    ::setenv(logVariable, farLog.c_str(), 1);
    ::setenv(workVariable, work.c_str(), 1);
    // A private mount namespace; the bind mount over the resolver file (or
    // the file its link names) is seen by this run only.
    std::vector<std::string> command = {"ip",
                                        "netns",
                                        "exec",
                                        pair.nearName(),
                                        "unshare",
                                        "-m",
                                        "--propagation",
                                        "private",
                                        "sh",
                                        "-c",
                                        "mount --bind \"$0\" /etc/resolv.conf && exec \"$@\"",
                                        resolver.string(),
                                        self};
    command.insert(command.end(), arguments.begin(), arguments.end());
    outcome.exitCode = runProgram(command);
    for (const char* name : {nearVariable, farVariable, logVariable, workVariable}) ::unsetenv(name);
    outcome.farEvents = FarSide::read(farLog);
    return outcome;
}

}  // namespace qiv::test::NetnsTest
