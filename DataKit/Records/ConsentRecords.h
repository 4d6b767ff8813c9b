#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"

#include <string>
#include <vector>

// The wire form of the user's consent decisions. Keys are single words, so the
// backend coder's snake-case conversion leaves them as they are.
namespace qiv {

// One decision; written in uploads and read back in the server's state.
struct ConsentItemDTO {
    // "terms", "privacy", "ai_processing", "voice_input", "web_translation",
    // "vision_processing"; any text is carried unchanged.
    std::string doc;
    std::string version;
    bool granted{};  // false: the consent was withdrawn
    Date at{};       // when the user decided

    void encode(JSONObjectWriter& writer) const;
    // Every field required.
    static ConsentItemDTO decode(const JSONObjectReader& reader);

    bool operator==(const ConsentItemDTO&) const = default;
};

// The body of recording consents: the decisions in the order given, never
// merged or de-duplicated.
struct ConsentRequestDTO {
    std::vector<ConsentItemDTO> items;

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const ConsentRequestDTO&) const = default;
};

// The consent state the server holds for the account. One bad item fails the whole reply.
struct ConsentStateDTO {
    std::vector<ConsentItemDTO> items;

    static ConsentStateDTO decode(const JSONObjectReader& reader);

    bool operator==(const ConsentStateDTO&) const = default;
};

}  // namespace qiv
