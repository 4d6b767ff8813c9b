#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/Consent/ConsentDocument.h"

#include <optional>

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

    static ConsentRecord of(ConsentDocument document, std::string version, bool granted, Date at) {
        return {std::string(toWire(document)), std::move(version), granted, at};
    }
    // The document `doc` names exactly; none for any other word.
    std::optional<ConsentDocument> document() const { return fromWire<ConsentDocument>(doc); }

    bool operator==(const ConsentRecord&) const = default;
};

}  // namespace qiv
