#pragma once

#include "DomainKit/Consent/ConsentUploadState.h"

#include <QCoro/QCoroTask>

namespace qiv {

// Where the consent upload queue's state is kept between launches.
class ConsentUploadStore {
public:
    virtual ~ConsentUploadStore() = default;

    // The stored state; empty when nothing usable is stored. Never fails.
    virtual QCoro::Task<ConsentUploadState> read() = 0;
    // Never fails; a failed write is logged by the store and the old state kept.
    virtual QCoro::Task<void> write(ConsentUploadState state) = 0;
};

}  // namespace qiv
