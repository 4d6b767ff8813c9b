#include "DataKit/Stores/CachedPinnedScopeRecord.h"

namespace qiv {

void CachedPinnedScopeRecord::encode(JSONObjectWriter& writer) const {
    writer.field("scope", scope);
}

CachedPinnedScopeRecord CachedPinnedScopeRecord::decode(const JSONObjectReader& reader) {
    return CachedPinnedScopeRecord(reader.optional<PinnedScopeDTO>("scope"));
}

}  // namespace qiv
