#pragma once

#include "DataKit/Records/AccountRecords.h"
#include "DataKit/Records/BrowserServiceRecords.h"
#include "DataKit/Records/ConfigRecords.h"
#include "DataKit/Records/ConsentRecords.h"
#include "DataKit/Records/SpeedtestRecords.h"
#include "DataKit/Records/TelemetryRecords.h"
#include "DomainKit/Account/DeviceList.h"
#include "DomainKit/Account/UserProfile.h"
#include "DomainKit/Browser/BrowserAssistRequest.h"
#include "DomainKit/Config/AppConfig.h"
#include "DomainKit/Consent/ConsentRecord.h"
#include "DomainKit/SpeedTest/SpeedtestServerList.h"
#include "DomainKit/Telemetry/TelemetryEvent.h"

#include <optional>
#include <string>

// Conversions between the account and service wire records and the domain
// values. Pure functions: no clock, no store, no logging. Fields are copied as
// they are unless a rule below says otherwise; only the speed-test conversions
// can fail.
namespace qiv {

// "banned" (exactly) is banned; every other word, the empty one included, is active.
// The record's pinned scope is not part of the profile.
UserProfile toDomain(const UserProfileDTO& record);
// Status written as "banned" or "active"; no pinned scope.
UserProfileDTO fromDomain(const UserProfile& profile);

Device toDomain(const DeviceDTO& record);
DeviceList toDomain(const DeviceListDTO& record);

// The document word is kept whatever document it names.
ConsentRecord toDomain(const ConsentItemDTO& record);
ConsentItemDTO fromDomain(const ConsentRecord& consent);

// The server's items laid over the built-in defaults, with the snapshot's
// entity tag and refresh interval; the server time is dropped.
AppConfig toDomain(const ConfigSnapshotDTO& record);

// The event's own session id, else the fallback (which may be absent too).
// Properties are carried case for case and never cut here; only a double that
// is not finite, which JSON cannot carry, is left out (an event's props may be
// reassigned after it was built), so one bad value cannot fail a whole batch.
ClientEventDTO fromDomain(const TelemetryEvent& event, const std::optional<std::string>& fallbackSessionId);

// Throws DomainError::decoding when the download, upload or ping address does
// not parse as a URL (checked in that order). Gives none for a server whose
// addresses parse but may not all carry the test's token
// (SpeedtestServerDTO::hasTokenSafeAddresses(): https, or http to this machine
// for the local test backend). Such a server is left out, as a fault in an
// optional part is; a caller that would rather refuse the whole plan uses
// SpeedtestServerListDTO::checked() first.
std::optional<SpeedtestServer> toDomain(const SpeedtestServerDTO& record);
// All or nothing over unparsable addresses: the first such server's error
// fails the whole plan. Servers whose addresses may not carry the token are
// left out; the others keep their order.
SpeedtestServerList toDomain(const SpeedtestServerListDTO& record);

// Only what the kind uses is sent: text for translate and support, the target
// for translate, the image (standard Base64) for vision, the audio for transcribe.
BrowserAssistRequestDTO fromDomain(const BrowserAssistRequest& request);

}  // namespace qiv
