#pragma once

#include "CoreKit/Async/SharedInFlight.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace qiv {

// One token refresh for everyone: at most one refresh operation runs at a
// time, callers that arrive meanwhile wait for it, and a caller whose token
// was already replaced does not start another. The operation runs on its own,
// so cancelling the caller that started it does not stop it. Used from the
// client's thread.
class TokenRefresher {
public:
    using TokenReader = std::function<std::optional<std::string>()>;
    using Operation = std::function<QCoro::Task<void>()>;

    explicit TokenRefresher(TokenReader currentAccessToken) : currentAccessToken_(std::move(currentAccessToken)) {}

    int refreshCount() const { return refreshCount_; }

    // Returns when a refresh covering the caller has finished or is known to be
    // unnecessary; throws the error of the refresh it waited for.
    QCoro::Task<void> refresh(std::optional<std::string> staleAccessToken, Operation operation, CancelToken token = {});

private:
    TokenReader currentAccessToken_;
    SharedInFlight<void> inFlight_;
    int refreshCount_ = 0;
};

}  // namespace qiv
