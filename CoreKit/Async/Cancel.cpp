#include "CoreKit/Async/Cancel.h"

namespace qiv {

CancelRegistration::CancelRegistration(const std::stop_token& token, std::function<void()> callback)
    : callback_(token.stop_possible()
                    ? std::make_unique<std::stop_callback<std::function<void()>>>(token, std::move(callback))
                    : nullptr) {}

CancelRegistration CancelToken::onCancel(std::function<void()> onCancel) const {
    return CancelRegistration(token_, std::move(onCancel));
}

CancelSource::CancelSource() : impl_(std::make_shared<Impl>()) {}

CancelSource CancelSource::linkedTo(const CancelToken& parent) {
    CancelSource child;
    // The link holds the child's state weakly so a long-lived parent does not keep it alive.
    std::weak_ptr<Impl> weak = child.impl_;
    child.impl_->parentLink = parent.onCancel([weak] {
        if (auto impl = weak.lock()) impl->source.request_stop();
    });
    return child;
}

}  // namespace qiv
