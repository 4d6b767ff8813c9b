#pragma once

#include "DataKit/Records/AreaRecords.h"
#include "DataKit/Records/NodeRecords.h"
#include "DataKit/Records/PinRecords.h"
#include "DataKit/Records/ProbeRecords.h"
#include "DataKit/Records/TunnelProfileRecords.h"
#include "DataKit/Records/TunnelRequestRecords.h"
#include "DomainKit/VPN/ExitIP.h"
#include "DomainKit/VPN/Node.h"
#include "DomainKit/VPN/NodeAreas.h"
#include "DomainKit/VPN/NodeCatalog.h"
#include "DomainKit/VPN/Pinning.h"
#include "DomainKit/VPN/ProbeTargets.h"
#include "DomainKit/VPN/TunnelProfile.h"
#include "DomainKit/VPN/TunnelRequest.h"

// Conversions between the VPN wire records and the VPN domain values. Pure
// functions: fields are copied unchanged unless stated (no trimming, no
// clamping, no de-duplication), and wire words are matched exactly, an
// unlisted word falling back as each field says. Only the pin body can fail.
namespace qiv {

// Country code in capitals; region none for an unlisted word; route type
// `Outbound` when missing and `Unknown` when unlisted; area code and load
// level by their contract readings.
Node toDomain(const NodeDTO& record);
// As a node; `hasAreas` false when missing.
CountrySummary toDomain(const CountrySummaryDTO& record);
// Countries and nodes converted in order; the record's stats are dropped.
NodeCatalog toDomain(const NodeCatalogDTO& record);
// Scope `Unknown` for an unlisted word; the identifiers as sent (no case change).
PinnedScope toDomain(const PinnedScopeDTO& record);
PinNodeResult toDomain(const PinNodeResultDTO& record);
// Country code in capitals; every area has a code and every province a load
// level (`Unknown` for an unlisted word).
NodeAreas toDomain(const NodeAreasDTO& record);
ExitIP toDomain(const ExitIPDTO& record);
ProbeTargets toDomain(const ProbeTargetsDTO& record);
// `requestedMode` is the mode of the request that fetched the profile: a match
// mode other than "auto" or "pinned" means that mode. The failover plan and the
// limits are not carried; the expiry reason is `ProfileExpired`, no account id.
TunnelProfile toDomain(const TunnelProfileDTO& record, TunnelMode requestedMode);

PinnedScopeDTO fromDomain(const PinnedScope& scope);
// The scope and its one identifier, the value as given. Throws
// DomainError::validation for a target of scope `Unknown`: nothing is to be sent.
PinNodeRequestDTO fromDomain(const PinTarget& target);
// Exclusions and hints go only with an automatic request, and only when there
// is at least one; the failover members are never set.
TunnelProfileRequestDTO fromDomain(const TunnelRequest& request);

}  // namespace qiv
