#include "DomainKit/Account/SessionEvents.h"

#include "CoreKit/Log.h"

#include <vector>

namespace qiv {

void SessionEvents::Subscription::reset() {
    if (auto hub = hub_.lock(); hub && *hub) (*hub)->unsubscribe(id_);
    hub_.reset();
}

SessionEvents::Subscription SessionEvents::subscribe(Handler handler) {
    Subscription subscription;
    std::lock_guard guard(lock_);
    subscription.id_ = nextId_++;
    subscription.hub_ = self_;
    handlers_.emplace(subscription.id_, std::make_shared<const Handler>(std::move(handler)));
    return subscription;
}

void SessionEvents::unsubscribe(std::uint64_t id) {
    std::lock_guard guard(lock_);
    handlers_.erase(id);
}

void SessionEvents::emit(SessionInvalidationReason reason) const {
    std::vector<std::shared_ptr<const Handler>> handlers;
    {
        std::lock_guard guard(lock_);
        for (const auto& [id, handler] : handlers_) handlers.push_back(handler);
    }
    for (const auto& handler : handlers) {
        try {
            (*handler)(reason);
        } catch (const std::exception& error) {
            qCCritical(Log::auth()).noquote()
                << QStringLiteral("会话事件处理失败：%1").arg(QString::fromUtf8(error.what()));
        }
    }
}

}  // namespace qiv
