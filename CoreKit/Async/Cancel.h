#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <stop_token>

namespace qiv {

// Thrown by cancellable waits. Deliberately not a DomainError: cancellation is
// not a failure to report to the user.
class CancelledError : public std::exception {
public:
    const char* what() const noexcept override { return "操作已取消"; }
};

class CancelRegistration;

// Read side of a cancellation: can be copied freely and checked from any thread.
// A default-constructed token is never cancelled.
class CancelToken {
public:
    CancelToken() = default;
    explicit CancelToken(std::stop_token token) : token_(std::move(token)) {}

    bool isCancelled() const noexcept { return token_.stop_requested(); }
    bool canBeCancelled() const noexcept { return token_.stop_possible(); }
    void throwIfCancelled() const {
        if (isCancelled()) throw CancelledError();
    }

    // Runs `onCancel` once when the token is cancelled (at once, on this thread,
    // when it already is). The callback runs on the thread that cancels, for as
    // long as the returned registration lives.
    [[nodiscard]] CancelRegistration onCancel(std::function<void()> onCancel) const;

    const std::stop_token& stopToken() const noexcept { return token_; }

private:
    std::stop_token token_;
};

class CancelRegistration {
public:
    CancelRegistration() = default;
    CancelRegistration(const std::stop_token& token, std::function<void()> callback);
    CancelRegistration(CancelRegistration&&) noexcept = default;
    CancelRegistration& operator=(CancelRegistration&&) noexcept = default;
    ~CancelRegistration() = default;

    void reset() { callback_.reset(); }

private:
    std::unique_ptr<std::stop_callback<std::function<void()>>> callback_;
};

// Write side. Copies share one cancellation state. A source made with
// `linkedTo` is also cancelled when its parent token is.
class CancelSource {
public:
    CancelSource();
    static CancelSource linkedTo(const CancelToken& parent);

    CancelToken token() const { return CancelToken(impl_->source.get_token()); }
    void cancel() const { impl_->source.request_stop(); }
    bool isCancelled() const { return impl_->source.stop_requested(); }

private:
    struct Impl {
        std::stop_source source;
        CancelRegistration parentLink;
    };
    std::shared_ptr<Impl> impl_;
};

}  // namespace qiv
