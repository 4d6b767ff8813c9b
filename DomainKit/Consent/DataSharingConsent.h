#pragma once

#include "CoreKit/WireWord.h"
#include "DomainKit/Consent/ConsentDocument.h"
#include "DomainKit/Consent/ConsentRecord.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qiv {

// A choice that lets a feature send the user's content to the backend.
enum class DataSharingConsent {
    AI,
    Vision,
    Voice,
    Translation,
};

// Also the order of the stored form.
inline constexpr std::array<DataSharingConsent, 4> allDataSharingConsents{
    DataSharingConsent::AI, DataSharingConsent::Vision, DataSharingConsent::Voice, DataSharingConsent::Translation};

std::string_view toWire(DataSharingConsent choice);
template <>
std::optional<DataSharingConsent> fromWire<DataSharingConsent>(std::string_view word);

namespace DataSharing {

// The document the backend records the choice under.
ConsentDocument serverDoc(DataSharingConsent choice);
// The version of the consent text shown for the choice; a grant counts only
// for the version it was made under.
int copyVersion(DataSharingConsent choice);
// "ai@2".
std::string storedRecord(DataSharingConsent choice);

// The granted choices in order, joined by ",": "ai@2,translation@2".
std::string encodeStored(const std::set<DataSharingConsent>& granted);
// Tolerant: unknown names, empty pieces and grants made under another copy
// version are skipped, so raising a copy version withdraws older grants. A
// piece without "@" counts as version 1.
std::set<DataSharingConsent> decodeStored(const std::optional<std::string>& stored);

// The record of a decision on the choice, for the backend.
ConsentRecord record(DataSharingConsent choice, bool granted, Date at);

}  // namespace DataSharing

}  // namespace qiv
