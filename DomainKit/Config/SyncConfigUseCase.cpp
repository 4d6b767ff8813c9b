#include "DomainKit/Config/SyncConfigUseCase.h"

#include <exception>

namespace qiv {

QCoro::Task<AppConfig> SyncConfigUseCase::operator()(CancelToken token) const {
    const auto alive = lifetime_.watch();
    try {
        co_return co_await config_.refresh(token);
    } catch (...) {
        // Whatever went wrong, the caller gets the held configuration.
    }
    if (!alive) throw CancelledError();
    co_return co_await config_.current();
}

QCoro::Task<AppConfig> SyncConfigUseCase::sync(CancelToken token) const {
    const auto alive = lifetime_.watch();
    std::exception_ptr failure;
    try {
        co_return co_await config_.refresh(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (token.isCancelled()) throw CancelledError();
    try {
        std::rethrow_exception(failure);
    } catch (const CancelledError&) {
        throw;
    } catch (...) {}
    if (!alive) throw CancelledError();
    co_return co_await config_.current();
}

QCoro::Task<AppConfig> SyncConfigUseCase::current() const {
    co_return co_await config_.current();
}

QCoro::Task<AppConfig> SyncConfigUseCase::refreshReportingErrors(CancelToken token) const {
    co_return co_await config_.refresh(token);
}

}  // namespace qiv
