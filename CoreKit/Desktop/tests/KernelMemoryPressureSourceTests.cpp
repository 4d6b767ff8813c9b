#include "CoreKit/Desktop/KernelMemoryPressureSource.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qiv {
namespace {

using Source = KernelMemoryPressureSource;
using namespace std::chrono_literals;

TEST(KernelMemoryPressureSource, TriggerTextsAreWhatTheKernelReads) {
    const struct {
        Source::Trigger trigger;
        std::string text;
    } rows[] = {
        {{MemoryPressureSource::Level::Warning, "some", 150ms, 2s}, "some 150000 2000000"},
        {{MemoryPressureSource::Level::Critical, "full", 100ms, 2s}, "full 100000 2000000"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.trigger.text(), row.text);
    // One per level, and windows a process without CAP_SYS_RESOURCE may set
    // (whole multiples of 2 s).
    const auto triggers = Source::defaultTriggers();
    ASSERT_EQ(triggers.size(), 2u);
    EXPECT_EQ(triggers[0].level, MemoryPressureSource::Level::Warning);
    EXPECT_EQ(triggers[1].level, MemoryPressureSource::Level::Critical);
    for (const auto& trigger : triggers) {
        EXPECT_EQ(trigger.window % 2s, 0us) << trigger.text();
        EXPECT_LT(trigger.stall, trigger.window) << trigger.text();
    }
}

TEST(KernelMemoryPressureSource, FindsTheUnifiedCgroupOfTheProcess) {
    const struct {
        const char* name;
        const char* text;
        std::optional<std::string> path;
    } rows[] = {
        {"unified only", "0::/user.slice/user-1000.slice/app.slice/qiv.scope\n",
         "/user.slice/user-1000.slice/app.slice/qiv.scope"},
        {"hybrid", "4:memory:/a/b\n1:name=systemd:/\n0::/\n", "/"},
        {"legacy only", "4:memory:/a/b\n1:name=systemd:/user.slice\n", std::nullopt},
        {"a controller line that ends like the unified one", "10::/x\n", std::nullopt},
        {"relative", "0::x\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(Source::cgroupPath(row.text), row.path) << row.name;
}

TEST(KernelMemoryPressureSource, FindsWhereTheUnifiedHierarchyIsMounted) {
    const char* legacy =
        "30 25 0:26 / /sys/fs/cgroup/memory rw,relatime shared:12 - cgroup cgroup rw,memory\n";
    const char* hybrid =
        "30 25 0:26 / /sys/fs/cgroup/memory rw,relatime shared:12 - cgroup cgroup rw,memory\n"
        "31 25 0:27 / /sys/fs/cgroup/unified rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 rw\n";
    const char* unified = "35 24 0:30 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
    const char* escaped = "35 24 0:30 / /mnt/c\\040g rw - cgroup2 none rw\n";
    const char* noOptional = "22 1 0:21 / /proc rw - proc proc rw\n";
    const struct {
        const char* name;
        std::string text;
        std::optional<std::filesystem::path> mount;
    } rows[] = {
        {"legacy", legacy, std::nullopt},
        {"hybrid", hybrid, "/sys/fs/cgroup/unified"},
        {"unified", unified, "/sys/fs/cgroup"},
        {"a blank in the path", escaped, "/mnt/c g"},
        {"none", noOptional, std::nullopt},
        {"a line cut short", "35 24 0:30 / - cgroup2\n", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(Source::cgroupMount(QByteArray::fromStdString(row.text)), row.mount) << row.name;
}

TEST(KernelMemoryPressureSource, TriesTheProcessCgroupBeforeTheWholeSystem) {
    const QByteArray mounts = "35 24 0:30 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";
    using Files = std::vector<std::filesystem::path>;
    EXPECT_EQ(Source::candidateFiles("0::/app.slice/qiv.scope\n", mounts),
              (Files{"/sys/fs/cgroup/app.slice/qiv.scope/memory.pressure", "/proc/pressure/memory"}));
    EXPECT_EQ(Source::candidateFiles("0::/\n", mounts), (Files{"/sys/fs/cgroup/memory.pressure", "/proc/pressure/memory"}));
    EXPECT_EQ(Source::candidateFiles("4:memory:/a\n", mounts), (Files{"/proc/pressure/memory"}));
    EXPECT_EQ(Source::candidateFiles("0::/a\n", ""), (Files{"/proc/pressure/memory"}));
}

// The system's pressure file takes both triggers (as root here, and as any
// user where the kernel has pressure-stall information); a file that cannot
// be opened before it is passed over. No event is awaited: real pressure
// cannot be made on demand.
TEST(KernelMemoryPressureSource, WatchesTheFirstFileThatTakesTheTriggers) {
    if (!std::filesystem::exists("/proc/pressure/memory")) GTEST_SKIP() << "no pressure-stall information";
    Source source({"/nonexistent/memory.pressure", "/proc/pressure/memory"}, Source::defaultTriggers());
    EXPECT_EQ(source.watchedFile(), std::nullopt);
    int events = 0;
    source.start([&](MemoryPressureSource::Level) { ++events; });
    EXPECT_EQ(source.watchedFile(), std::filesystem::path("/proc/pressure/memory"));
    EXPECT_EQ(events, 0);
}

// A file that refuses a trigger (a text the kernel does not read) is passed
// over like one that cannot be opened; with none left the source logs once
// and stays silent, and a second start does nothing.
TEST(KernelMemoryPressureSource, StaysSilentWhenNoFileTakesTheTriggers) {
    std::vector<Source::Trigger> triggers = Source::defaultTriggers();
    std::vector<std::filesystem::path> files{"/nonexistent/memory.pressure"};
    if (std::filesystem::exists("/proc/pressure/memory")) {
        files.emplace_back("/proc/pressure/memory");
        triggers.push_back(Source::Trigger{MemoryPressureSource::Level::Critical, "none", 1ms, 2s});
    }
    test::LogCapture log;
    Source source(files, triggers);
    source.start([](MemoryPressureSource::Level) {});
    source.start([](MemoryPressureSource::Level) {});
    EXPECT_EQ(source.watchedFile(), std::nullopt);
    int warnings = 0;
    for (const auto& line : log.lines())
        if (line.text.contains(QStringLiteral("无法监视内存压力"))) ++warnings;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("/nonexistent/memory.pressure")));
}

}  // namespace
}  // namespace qiv
