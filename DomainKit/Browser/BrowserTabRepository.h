#pragma once

#include "DomainKit/Browser/BrowserTabGroup.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace qiv {

// Where a session keeps its normal tabs across runs. Incognito tabs are never
// given to it. Reading never fails (nothing usable is none); a write may.
class BrowserTabRepository {
public:
    virtual ~BrowserTabRepository() = default;

    virtual QCoro::Task<std::optional<BrowserTabGroup>> readNormalTabs() = 0;
    virtual QCoro::Task<void> writeNormalTabs(BrowserTabGroup group) = 0;
};

}  // namespace qiv
