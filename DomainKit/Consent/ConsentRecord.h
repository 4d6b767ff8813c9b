#pragma once

#include "CoreKit/Types.h"

#include <string>

namespace qiv {

// One decision of the user on one version of a document.
struct ConsentRecord {
    // The document's word ("terms", "privacy", ...); any word is kept as given.
    std::string doc;
    std::string version;
    // False when the consent was withdrawn.
    bool granted = false;
    // When the user decided.
    Date at{};

    bool operator==(const ConsentRecord&) const = default;
};

}  // namespace qiv
