#pragma once

#include "TestSupport/Netns/FarSide.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qiv::test {

// Runs the body of the current test inside the near namespace of a fresh
// pair: the test binary runs itself again, filtered to this test, under
// `ip netns exec NEAR unshare -m` with a private resolver file bound over
// /etc/resolv.conf (naming the far DNS responder). The host's interfaces,
// routes and resolver file are never touched.
namespace NetnsTest {

struct Outcome {
    // Empty when the test ran; else why it could not (no root, no namespaces).
    std::string skipReason;
    int exitCode = 0;
    std::vector<FarEvent> farEvents;
};

// What a test body inside sees.
struct Context {
    std::string nearName;
    std::string farName;
    std::filesystem::path farLog;
    // A fresh folder for the test's files, removed afterwards.
    std::filesystem::path workDir;

    std::vector<FarEvent> farEvents() const { return FarSide::read(farLog); }
};

bool isInside();
Context context();

// In the outer process: makes the pair, the far servers, and runs the current
// test inside; everything is removed before it returns.
Outcome runCurrentTestInside(const std::string& httpStatus = "204 No Content");

// The same for any run of this program (a benchmark's): inside, it sees the
// context above, and gets `arguments` after its own path.
Outcome runSelfInside(const std::vector<std::string>& arguments, const std::string& httpStatus = "204 No Content");

}  // namespace NetnsTest
}  // namespace qiv::test

// The first line of a namespace test: in the outer process it runs the test
// inside and returns; inside, the rest of the body runs.
#define QIV_RUN_IN_NETNS()                                                                         \
    do {                                                                                           \
        if (!::qiv::test::NetnsTest::isInside()) {                                                 \
            const auto netnsOutcome = ::qiv::test::NetnsTest::runCurrentTestInside();              \
            if (!netnsOutcome.skipReason.empty()) GTEST_SKIP() << netnsOutcome.skipReason;         \
            ASSERT_EQ(netnsOutcome.exitCode, 0) << "the test failed inside its network namespace"; \
            return;                                                                                \
        }                                                                                          \
    } while (false)
