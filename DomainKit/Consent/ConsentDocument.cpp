#include "DomainKit/Consent/ConsentDocument.h"

#include "CoreKit/WordTable.h"

namespace qiv {

namespace {

constexpr WordTable<ConsentDocument, 7> documentWords{{{
    {ConsentDocument::Terms, "terms"},
    {ConsentDocument::Privacy, "privacy"},
    {ConsentDocument::AutoRenew, "auto_renew"},
    {ConsentDocument::AIProcessing, "ai_processing"},
    {ConsentDocument::VoiceInput, "voice_input"},
    {ConsentDocument::WebTranslation, "web_translation"},
    {ConsentDocument::VisionProcessing, "vision_processing"},
}}};
static_assert(documentWords.isOneToOne());

}  // namespace

std::string_view toWire(ConsentDocument document) {
    return documentWords.word(document);
}

template <>
std::optional<ConsentDocument> fromWire<ConsentDocument>(std::string_view word) {
    return documentWords.value(word);
}

}  // namespace qiv
