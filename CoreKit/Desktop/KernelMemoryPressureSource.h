#pragma once

#include "CoreKit/Desktop/MemoryPressureSource.h"

#include <QtCore/QByteArray>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace qiv {

// Memory pressure from the kernel's pressure-stall information: one trigger
// per level written to a pressure file and watched for POLLPRI on the thread
// that starts the source. The process's own cgroup v2 "memory.pressure" comes
// first (it also sees the limits of the slice we run in), the system-wide
// "/proc/pressure/memory" second; a file that cannot be opened or refuses a
// trigger is passed over. When none takes them (an older kernel, no rights),
// one line is logged and the source stays silent: the application starts
// all the same.
//
// The windows are 2 s because the kernel takes nothing shorter than a
// multiple of 2 s from a process without CAP_SYS_RESOURCE, which is how the
// application runs. The kernel sends one event per trigger per window at most.
class KernelMemoryPressureSource final : public MemoryPressureSource {
public:
    struct Trigger {
        Level level;
        std::string kind;  // "some": one task stalled; "full": every task at once
        std::chrono::microseconds stall;
        std::chrono::microseconds window;

        // The text the kernel reads, without its terminating NUL.
        std::string text() const;
    };

    // Warning: some task stalled on memory for 150 ms of the last 2 s.
    // Critical: every task at once for 100 ms of the last 2 s.
    static std::vector<Trigger> defaultTriggers();

    // The process's cgroup v2 path from the text of /proc/self/cgroup ("0::/a/b").
    static std::optional<std::string> cgroupPath(const QByteArray& procSelfCgroup);
    // Where the cgroup v2 hierarchy is mounted, from the text of /proc/self/mountinfo.
    static std::optional<std::filesystem::path> cgroupMount(const QByteArray& mountInfo);
    // The pressure files to try, in order, given those two texts.
    static std::vector<std::filesystem::path> candidateFiles(const QByteArray& procSelfCgroup,
                                                             const QByteArray& mountInfo);

    // The files this process should try, read from /proc/self.
    KernelMemoryPressureSource();
    KernelMemoryPressureSource(std::vector<std::filesystem::path> files, std::vector<Trigger> triggers);
    ~KernelMemoryPressureSource() override;

    // Opens the first file that takes every trigger and watches it; logs once
    // when none does.
    void start(Handler handler) override;

    // The file watched; none before start() or when none took the triggers.
    const std::optional<std::filesystem::path>& watchedFile() const { return watched_; }

private:
    struct Watch;

    std::vector<std::filesystem::path> files_;
    std::vector<Trigger> triggers_;
    Handler handler_;
    std::vector<std::unique_ptr<Watch>> watches_;
    std::optional<std::filesystem::path> watched_;
    bool started_ = false;
};

}  // namespace qiv
