#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Config/AppConfig.h"

#include <QCoro/QCoroTask>

namespace qiv {

// Where the domain gets the remote configuration.
class ConfigRepository {
public:
    virtual ~ConfigRepository() = default;

    // The configuration held now: the last one fetched, else the cached one,
    // else the built-in defaults. Never fails.
    virtual QCoro::Task<AppConfig> current() = 0;
    // Fetches the configuration, conditionally on the entity tag of the one
    // held. Gives the new configuration, or the held one when the backend
    // answers "not modified"; a failure is the client's DomainError (or
    // CancelledError) and leaves the held configuration as it was.
    virtual QCoro::Task<AppConfig> refresh(CancelToken token = {}) = 0;
};

}  // namespace qiv
