#pragma once

#include <QtCore/QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class QSocketNotifier;

namespace qiv {

// Tells the health monitor's owner that the network path may have changed:
// listens (read only) to the kernel's link, address and route notices on an
// rtnetlink socket. One call per batch read, however many notices it held.
class NetlinkPathChangeSource final : public QObject {
public:
    explicit NetlinkPathChangeSource(std::function<void()> onPathChanged, QObject* parent = nullptr);
    ~NetlinkPathChangeSource() override;

    // Opens the socket; false (logged) when the system refuses it, and then
    // no change is ever reported.
    bool start();
    bool isListening() const { return fd_ >= 0; }

    // Whether a batch of rtnetlink messages says anything about links,
    // addresses or routes. A truncated or malformed message ends the walk;
    // what came before it still counts.
    static bool batchChangesPath(std::span<const std::uint8_t> batch);

private:
    void readAvailable();

    std::function<void()> onPathChanged_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace qiv
