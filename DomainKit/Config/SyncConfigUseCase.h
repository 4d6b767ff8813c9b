#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Config/ConfigRepository.h"

#include <QCoro/QCoroTask>

namespace qiv {

// The domain's way to get the remote configuration. A failed refresh never
// leaves a caller without one: it falls back to what the repository holds.
// Stateless; the repository serialises refreshes. It must outlive the use case.
class SyncConfigUseCase {
public:
    explicit SyncConfigUseCase(ConfigRepository& config) : config_(config) {}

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
};

}  // namespace qiv
