#include "DomainKit/Consent/DataSharingConsent.h"

#include "CoreKit/WordTable.h"

#include <charconv>
#include <limits>

namespace qiv {

namespace {

constexpr WordTable<DataSharingConsent, 4> choiceWords{{{
    {DataSharingConsent::AI, "ai"},
    {DataSharingConsent::Vision, "vision"},
    {DataSharingConsent::Voice, "voice"},
    {DataSharingConsent::Translation, "translation"},
}}};
static_assert(choiceWords.isOneToOne());

// One optional sign, then ASCII digits only (leading zeros allowed), within a
// signed 64-bit integer; none otherwise. The sign is taken here and nowhere
// else, so "--2" or "-+2" are no number.
std::optional<long long> parseVersion(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    constexpr auto largest = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    if (!negative) {
        if (magnitude > largest) return std::nullopt;
        return static_cast<long long>(magnitude);
    }
    if (magnitude > largest + 1) return std::nullopt;
    // The lowest value has no positive counterpart: negate in the unsigned range.
    if (magnitude == largest + 1) return std::numeric_limits<long long>::min();
    return -static_cast<long long>(magnitude);
}

}  // namespace

std::string_view toWire(DataSharingConsent choice) {
    return choiceWords.word(choice);
}

template <>
std::optional<DataSharingConsent> fromWire<DataSharingConsent>(std::string_view word) {
    return choiceWords.value(word);
}

namespace DataSharing {

ConsentDocument serverDoc(DataSharingConsent choice) {
    switch (choice) {
        case DataSharingConsent::AI: return ConsentDocument::AIProcessing;
        case DataSharingConsent::Vision: return ConsentDocument::VisionProcessing;
        case DataSharingConsent::Voice: return ConsentDocument::VoiceInput;
        case DataSharingConsent::Translation: return ConsentDocument::WebTranslation;
    }
    return ConsentDocument::AIProcessing;
}

int copyVersion(DataSharingConsent choice) {
    return choice == DataSharingConsent::Vision ? 1 : 2;
}

std::string storedRecord(DataSharingConsent choice) {
    return std::string(toWire(choice)) + "@" + std::to_string(copyVersion(choice));
}

std::string encodeStored(const std::set<DataSharingConsent>& granted) {
    std::string text;
    for (const DataSharingConsent choice : allDataSharingConsents) {
        if (!granted.contains(choice)) continue;
        if (!text.empty()) text += ',';
        text += storedRecord(choice);
    }
    return text;
}

std::set<DataSharingConsent> decodeStored(const std::optional<std::string>& stored) {
    std::set<DataSharingConsent> granted;
    if (!stored || stored->empty()) return granted;
    std::string_view rest = *stored;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        const std::size_t at = piece.find('@');
        const std::string_view name = piece.substr(0, at);
        const std::optional<long long> version =
            at == std::string_view::npos ? std::optional<long long>(1) : parseVersion(piece.substr(at + 1));
        if (const auto choice = fromWire<DataSharingConsent>(name); choice && version == copyVersion(*choice)) {
            granted.insert(*choice);
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return granted;
}

ConsentRecord record(DataSharingConsent choice, bool granted, Date at) {
    return ConsentRecord::of(serverDoc(choice), std::to_string(copyVersion(choice)), granted, at);
}

}  // namespace DataSharing

}  // namespace qiv
