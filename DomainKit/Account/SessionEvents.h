#pragma once

#include "DomainKit/Account/SessionInvalidationReason.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace qiv {

// The session-event hub: whoever notices that the session ended emits the
// reason; every current subscriber receives it, outside the hub's lock, on the
// emitting thread.
class SessionEvents {
public:
    using Handler = std::function<void(SessionInvalidationReason)>;

    // Keeps the subscription alive; dropping it unsubscribes.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&&) noexcept = default;
        ~Subscription() { reset(); }
        void reset();

    private:
        friend class SessionEvents;
        std::weak_ptr<SessionEvents*> hub_;
        std::uint64_t id_ = 0;
    };

    SessionEvents() = default;
    SessionEvents(const SessionEvents&) = delete;
    SessionEvents& operator=(const SessionEvents&) = delete;
    ~SessionEvents() { *self_ = nullptr; }

    [[nodiscard]] Subscription subscribe(Handler handler);
    // Callable from any thread; never throws out of a handler.
    void emit(SessionInvalidationReason reason) const;

private:
    void unsubscribe(std::uint64_t id);

    mutable std::mutex lock_;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::shared_ptr<const Handler>> handlers_;
    std::shared_ptr<SessionEvents*> self_ = std::make_shared<SessionEvents*>(this);
};

}  // namespace qiv
