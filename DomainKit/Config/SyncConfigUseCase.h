#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "DomainKit/Config/ConfigRepository.h"

#include <QCoro/QCoroTask>

namespace qiv {

// The domain's way to get the remote configuration. A failed refresh never
// leaves a caller without one: it falls back to what the repository holds.
// Stateless; the repository serialises refreshes. It must outlive the use case.
// A refresh still waiting when its use case goes (with the owner that held
// it) asks nothing more and throws CancelledError: the repository may be
// going too. A copy is a use case of its own.
class SyncConfigUseCase {
public:
    explicit SyncConfigUseCase(ConfigRepository& config) : config_(config) {}
    SyncConfigUseCase(const SyncConfigUseCase& other) : config_(other.config_) {}

    // Refresh; on any failure, cancellation included, the held configuration.
    QCoro::Task<AppConfig> operator()(CancelToken token = {}) const;
    // Refresh; a cancellation (of the token or from the repository) is thrown,
    // any other failure gives the held configuration.
    QCoro::Task<AppConfig> sync(CancelToken token = {}) const;
    // The held configuration, without contacting the backend.
    QCoro::Task<AppConfig> current() const;
    // Refresh; every failure reaches the caller.
    QCoro::Task<AppConfig> refreshReportingErrors(CancelToken token = {}) const;

private:
    ConfigRepository& config_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
