#include "DataKit/API/TokenRefresher.h"

namespace qiv {

QCoro::Task<void> TokenRefresher::refresh(std::optional<std::string> staleAccessToken, Operation operation,
                                          CancelToken token) {
    if (!inFlight_.isRunning()) {
        if (staleAccessToken) {
            const std::optional<std::string> current = currentAccessToken_();
            // Someone else's refresh already replaced the caller's token.
            if (current && *current != *staleAccessToken) co_return;
        }
        ++refreshCount_;
    }
    co_await inFlight_.run(std::move(operation), std::move(token));
}

}  // namespace qiv
