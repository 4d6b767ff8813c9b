#include "VPNSystem/SpeedTest/NetworkPathObserver.h"

#include "CoreKit/Async/Spawn.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QCoreApplication>

#include <fstream>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

PathSignature pathObserverTestPath(const char* status, std::vector<std::string> interfaces) {
    return PathSignature{status, std::move(interfaces)};
}

// An observer over a path the test sets; each refresh() is one report.
struct NetworkPathObserverTest : ::testing::Test {
    ManualClock clock;
    PathSignature path = pathObserverTestPath(PathSignature::satisfied, {"eth0:wired", "lo:loopback"});
    NetworkPathObserver observer{[this] { return path; }, clock};

    // Events waiting in a stream, read without waiting.
    static int pending(const NetworkPathObserver::Changes& stream) {
        int count = 0;
        for (;;) {
            CancelSource none;
            bool got = false;
            bool done = false;
            const TaskHandle read = spawn([&]() -> QCoro::Task<void> {
                try {
                    got = (co_await stream.next(none.token())).has_value();
                } catch (const CancelledError&) {
                }
                done = true;
            });
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            if (!done) {
                none.cancel();
                spinUntil([&] { return done; });
            }
            if (!got) return count;
            ++count;
        }
    }
};

TEST_F(NetworkPathObserverTest, TheFirstReportOnlySetsTheBaseline) {
    const auto stream = observer.changes();
    path = pathObserverTestPath(PathSignature::unsatisfied, {});
    observer.refresh();
    EXPECT_EQ(pending(stream), 0);
}

TEST_F(NetworkPathObserverTest, SendsOneEventPerChangeToEveryStream) {
    observer.refresh();
    const auto first = observer.changes();
    const auto second = observer.changes();
    struct Step {
        const char* name;
        PathSignature next;
        int events;
    };
    const Step steps[] = {
        {"the same again", pathObserverTestPath(PathSignature::satisfied, {"eth0:wired", "lo:loopback"}), 0},
        {"reordered", pathObserverTestPath(PathSignature::satisfied, {"lo:loopback", "eth0:wired"}), 1},
        {"status only", pathObserverTestPath(PathSignature::unsatisfied, {"lo:loopback", "eth0:wired"}), 1},
        {"an interface more",
         pathObserverTestPath(PathSignature::unsatisfied, {"lo:loopback", "eth0:wired", "wlan0:wireless"}), 1},
        {"its type changed",
         pathObserverTestPath(PathSignature::unsatisfied, {"lo:loopback", "eth0:wired", "wlan0:other"}), 1},
    };
    for (const Step& step : steps) {
        path = step.next;
        observer.refresh();
        EXPECT_EQ(pending(first), step.events) << step.name;
        EXPECT_EQ(pending(second), step.events) << step.name;
    }

    // A stream its reader let go gets nothing more and is forgotten; the other goes on.
    EXPECT_EQ(observer.listenerCount(), 2u);
    first.cancel();
    EXPECT_EQ(observer.listenerCount(), 1u);
    path = pathObserverTestPath(PathSignature::satisfied, {});
    observer.refresh();
    EXPECT_EQ(pending(second), 1);
    EXPECT_TRUE(first.isTerminated());
}

TEST_F(NetworkPathObserverTest, AvailabilityWaitsForAReportAndThenFollowsIt) {
    std::optional<std::optional<bool>> answer;
    const TaskHandle ask = spawn([&]() -> QCoro::Task<void> { answer = co_await observer.isAvailable(); });
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    clock.advance(25ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer);
    observer.refresh();
    clock.advance(25ms);
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, true);

    path = pathObserverTestPath(PathSignature::unsatisfied, {"lo:loopback"});
    observer.refresh();
    EXPECT_EQ(runTask(observer.isAvailable()), false);
}

TEST_F(NetworkPathObserverTest, AvailabilityIsUnknownAfterTwentyPausesWithoutAReport) {
    std::optional<std::optional<bool>> answer;
    const TaskHandle ask = spawn([&]() -> QCoro::Task<void> { answer = co_await observer.isAvailable(); });
    for (int i = 0; i < 19; ++i) {
        ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
        clock.advance(25ms);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer);
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    clock.advance(25ms);
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
}

// A sysfs tree of the test's own making.
void pathObserverTestInterface(const std::filesystem::path& root, const std::string& name, const char* flags,
                               const char* state, int type, const std::vector<std::string>& extras = {},
                               const char* uevent = "") {
    const auto folder = root / name;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "flags") << flags << "\n";
    std::ofstream(folder / "operstate") << state << "\n";
    std::ofstream(folder / "type") << type << "\n";
    std::ofstream(folder / "uevent") << uevent;
    for (const auto& extra : extras) std::filesystem::create_directories(folder / extra);
}

TEST(PathSignatureReading, NamesUpInterfacesAndNeedsARoutedOneBesideLoopback) {
    TemporaryFolder folder;
    const auto root = folder.path();
    pathObserverTestInterface(root, "lo", "0x9", "unknown", 772);
    pathObserverTestInterface(root, "eth0", "0x1003", "up", 1, {"device"});
    pathObserverTestInterface(root, "wlan0", "0x1003", "up", 1, {"device", "wireless"});
    pathObserverTestInterface(root, "wwan0", "0x1003", "up", 1, {"device"}, "DEVTYPE=wwan\n");
    pathObserverTestInterface(root, "tun0", "0x1091", "unknown", 65534);
    pathObserverTestInterface(root, "eth1", "0x1002", "down", 1, {"device"});       // taken down
    pathObserverTestInterface(root, "eth2", "0x1003", "down", 1, {"device"});       // no cable
    const std::string heading = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const std::string noRoutes = heading;
    const std::string defaultViaEth0 = heading + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
    const std::string subnetOnly = heading + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
    const std::string zero = std::string(32, '0');
    const std::string v6Default =
        zero + " 00 " + zero + " 00 fe800000000000000000000000000001 00000400 00000001 00000000 00000003 wlan0\n";
    const std::string v6LoopbackReject =
        zero + " 00 " + zero + " 00 " + zero + " ffffffff 00000001 00000000 00200200 lo\n";

    const std::vector<std::string> interfaces = {"eth0:wired", "lo:loopback", "tun0:other", "wlan0:wireless",
                                                 "wwan0:wwan"};
    EXPECT_EQ(PathSignature::read(root, defaultViaEth0, ""),
              (PathSignature{PathSignature::satisfied, interfaces}));
    EXPECT_EQ(PathSignature::read(root, noRoutes, v6Default).status, PathSignature::satisfied);
    EXPECT_EQ(PathSignature::read(root, subnetOnly, v6LoopbackReject),
              (PathSignature{PathSignature::unsatisfied, interfaces}));
    EXPECT_EQ(PathSignature::read(root / "missing", defaultViaEth0, "").status, PathSignature::unsatisfied);
}

}  // namespace
}  // namespace qiv::test
