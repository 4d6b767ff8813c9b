#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/OneShot.h"
#include "QivTunnel/Service/TunnelRunner.h"

#include <optional>
#include <string>
#include <vector>

namespace qiv::test {

// A tunnel that does what the test says: connects at once (or when released),
// records every call, answers messages from a script, and can go down by
// itself with an error.
class ScriptedTunnelRunner final : public TunnelRunner {
    using Status = TunnelConnectionStatus;

public:
    explicit ScriptedTunnelRunner(Clock& clock) : clock_(clock) {}

    QCoro::Task<void> start(TunnelStartRequest request) override {
        starts.push_back(request);
        events.push_back("start " + std::to_string(request.startSequence));
        current_ = request;
        lastError_.reset();
        set(Status::Connecting);
        if (holdStarts) {
            OneShot<bool> release(false);
            held_.push_back(release);
            // Cut short: the shutdown left it disconnected.
            if (!co_await release) co_return;
        }
        if (failStartWith) {
            lastError_ = *failStartWith;
            set(Status::Disconnected);
            co_return;
        }
        connectedAt_ = clock_.now();
        set(Status::Connected);
    }

    QCoro::Task<void> stop() override {
        ++stops;
        events.push_back("stop");
        if (status_ == Status::Disconnected || status_ == Status::Invalid) co_return;
        set(Status::Disconnecting);
        connectedAt_.reset();
        set(Status::Disconnected);
    }

    // Ends a held start at once, as the host's runner cuts its probe short.
    void shutdown() override {
        events.push_back("shutdown");
        auto held = std::move(held_);
        held_.clear();
        if (status_ != Status::Disconnected && status_ != Status::Invalid) {
            connectedAt_.reset();
            set(Status::Disconnected);
        }
        for (auto& release : held) release.resolve(false);
    }

    QCoro::Task<std::optional<Bytes>> handleMessage(Bytes message) override {
        messages.push_back(message);
        std::optional<Bytes> reply = messageReply;
        if (holdMessages) {
            OneShot<bool> release(false);
            heldMessages_.push_back(release);
            co_await release;
        }
        co_return reply;
    }

    void releaseMessages() {
        auto held = std::move(heldMessages_);
        heldMessages_.clear();
        for (auto& release : held) release.resolve(true);
    }
    std::size_t heldMessages() const { return heldMessages_.size(); }

    Status status() const override { return status_; }
    std::optional<Date> connectedDate() const override { return connectedAt_; }
    std::optional<TunnelSystemError> lastDisconnectError() const override { return lastError_; }
    std::optional<TunnelStartRequest> currentStart() const override { return current_; }

    // Lets every start that waits go on.
    void releaseStarts() {
        auto held = std::move(held_);
        held_.clear();
        for (auto& release : held) release.resolve(true);
    }
    std::size_t heldStarts() const { return held_.size(); }

    // The tunnel ends on its own.
    void goDown(TunnelSystemError error) {
        lastError_ = std::move(error);
        connectedAt_.reset();
        set(Status::Disconnected);
    }

    bool holdStarts = false;
    bool holdMessages = false;
    std::optional<TunnelSystemError> failStartWith;
    std::optional<Bytes> messageReply;
    std::vector<TunnelStartRequest> starts;
    int stops = 0;
    std::vector<Bytes> messages;
    std::vector<std::string> events;

private:
    void set(Status status) {
        status_ = status;
        Q_EMIT statusChanged();
    }

    Clock& clock_;
    Status status_ = Status::Disconnected;
    std::optional<Date> connectedAt_;
    std::optional<TunnelSystemError> lastError_;
    std::optional<TunnelStartRequest> current_;
    std::vector<OneShot<bool>> held_;
    std::vector<OneShot<bool>> heldMessages_;
};

}  // namespace qiv::test
