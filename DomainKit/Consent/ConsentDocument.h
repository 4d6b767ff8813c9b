#pragma once

#include "CoreKit/WireWord.h"

#include <array>
#include <optional>
#include <string_view>

namespace qiv {

// A document the user can agree to, by the backend's name for it.
enum class ConsentDocument {
    Terms,
    Privacy,
    AutoRenew,
    AIProcessing,
    VoiceInput,
    WebTranslation,
    VisionProcessing,
};

inline constexpr std::array<ConsentDocument, 7> allConsentDocuments{
    ConsentDocument::Terms,
    ConsentDocument::Privacy,
    ConsentDocument::AutoRenew,
    ConsentDocument::AIProcessing,
    ConsentDocument::VoiceInput,
    ConsentDocument::WebTranslation,
    ConsentDocument::VisionProcessing,
};

std::string_view toWire(ConsentDocument document);
template <>
std::optional<ConsentDocument> fromWire<ConsentDocument>(std::string_view word);

}  // namespace qiv
