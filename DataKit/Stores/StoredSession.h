#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"
#include "DataKit/Records/AccountRecords.h"
#include "DataKit/Stores/CachedPinnedScopeRecord.h"

#include <optional>
#include <string>

namespace qiv {

struct AuthResultDTO;

// The signed-in session as the session store keeps it, in memory and as the
// record "session.v2" (snake-case JSON: "access_token", "access_expires_at",
// "refresh_token", "refresh_expires_at", "user", "account_id", "pinned_scope").
// Reading is all or nothing: a profile or pin that does not decode fails the
// whole record.
struct StoredSession {
    std::string accessToken;
    Date accessExpiresAt{};
    std::string refreshToken;
    Date refreshExpiresAt{};
    std::optional<UserProfileDTO> user;
    std::optional<std::string> storedAccountId;  // stored as "account_id"
    std::optional<CachedPinnedScopeRecord> pinnedScope;

    // The stored account id becomes `accountId`, or the profile's uid when none is given.
    StoredSession(std::string accessToken, Date accessExpiresAt, std::string refreshToken, Date refreshExpiresAt,
                  std::optional<UserProfileDTO> user = std::nullopt,
                  std::optional<std::string> accountId = std::nullopt,
                  std::optional<CachedPinnedScopeRecord> pinnedScope = std::nullopt);
    // The tokens and the profile of a sign-in; the account is the profile's uid; no pin cached.
    explicit StoredSession(const AuthResultDTO& authResult);

    // The stored account id, else the profile's uid, else none.
    std::optional<std::string> accountId() const;
    void setAccountId(std::optional<std::string> accountId) { storedAccountId = std::move(accountId); }

    // The access-token fingerprint requests bind to (SessionStore::fingerprint).
    std::string fingerprint() const;

    void encode(JSONObjectWriter& writer) const;
    static StoredSession decode(const JSONObjectReader& reader);

    bool operator==(const StoredSession&) const = default;
};

}  // namespace qiv
