#pragma once

#include "CoreKit/Async/AsyncStream.h"
#include "CoreKit/Async/Clock.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qiv {

class NetlinkPathChangeSource;

// What the observer compares between two looks at the network path.
struct PathSignature {
    static constexpr const char* satisfied = "satisfied";
    static constexpr const char* unsatisfied = "unsatisfied";

    // "satisfied" while an up interface other than loopback carries a default
    // route, else "unsatisfied".
    std::string status;
    // The up interfaces as "name:type" (wireless, wwan, loopback, wired,
    // other), in name order.
    std::vector<std::string> interfaces;

    bool operator==(const PathSignature&) const = default;

    // The path as the system shows it: interfaces from `sysClassNet` (their
    // flags, type, wireless folder and device type), default routes from the
    // texts of /proc/net/route and /proc/net/ipv6_route.
    static PathSignature read(const std::filesystem::path& sysClassNet, const std::string& ipv4Routes,
                              const std::string& ipv6Routes);
    // The same from this machine's files.
    static PathSignature readSystem();
};

// Watches the network path for the speed test: whether it is usable, and
// one event per change. Its reader is asked on every trigger (the kernel's
// link, address and route notices in the application); the first look only
// sets the baseline. Main thread.
class NetworkPathObserver {
public:
    using Reader = std::function<PathSignature()>;
    using Changes = AsyncStream<std::monostate>;

    static constexpr int availabilityAttempts = 20;
    static constexpr Nanoseconds availabilityPause = std::chrono::milliseconds(25);

    // The sleeper must outlive the observer.
    NetworkPathObserver(Reader reader, Sleeper& sleeper);
    ~NetworkPathObserver();

    // Reads the system path now and again on every netlink notice of a link,
    // address or route. Without netlink it still reads once.
    static std::shared_ptr<NetworkPathObserver> live(Sleeper& sleeper);

    // Looks at the path now; tells every listener when it changed.
    void refresh();
    // True when satisfied, false when not; none when nothing was read within
    // 20 pauses of 25 ms.
    QCoro::Task<std::optional<bool>> isAvailable(CancelToken token = {});
    // A new stream with one event per change; it is let go when its reader
    // cancels it. The observer never ends a stream.
    Changes changes();
    // The streams not let go yet.
    std::size_t listenerCount() const { return listeners_->size(); }

    static bool isChange(const std::optional<PathSignature>& previous, const PathSignature& next);

private:
    Reader reader_;
    Sleeper& sleeper_;
    std::optional<PathSignature> signature_;
    std::uint64_t nextListener_ = 0;
    std::shared_ptr<std::map<std::uint64_t, Changes>> listeners_ =
        std::make_shared<std::map<std::uint64_t, Changes>>();
    std::unique_ptr<NetlinkPathChangeSource> source_;
};

}  // namespace qiv
