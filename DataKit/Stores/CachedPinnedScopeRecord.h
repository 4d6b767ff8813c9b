#pragma once

#include "CoreKit/JSONCoding.h"
#include "DataKit/Records/PinRecords.h"

#include <optional>
#include <utility>

namespace qiv {

// The pin cached in the stored session. With the session's optional field it
// has three states: no record (nothing cached), a record without a scope (the
// account is known to have no pin), a record with a scope (the cached pin).
struct CachedPinnedScopeRecord {
    std::optional<PinnedScopeDTO> scope;

    CachedPinnedScopeRecord() = default;
    explicit CachedPinnedScopeRecord(std::optional<PinnedScopeDTO> pinned) : scope(std::move(pinned)) {}

    void encode(JSONObjectWriter& writer) const;
    static CachedPinnedScopeRecord decode(const JSONObjectReader& reader);

    bool operator==(const CachedPinnedScopeRecord&) const = default;
};

}  // namespace qiv
