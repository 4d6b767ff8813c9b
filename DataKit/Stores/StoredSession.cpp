#include "DataKit/Stores/StoredSession.h"

#include "DataKit/Records/AuthRecords.h"
#include "DataKit/Stores/SessionStore.h"

#include <utility>

namespace qiv {

StoredSession::StoredSession(std::string accessToken, Date accessExpiresAt, std::string refreshToken,
                             Date refreshExpiresAt, std::optional<UserProfileDTO> user,
                             std::optional<std::string> accountId, std::optional<CachedPinnedScopeRecord> pinnedScope)
    : accessToken(std::move(accessToken)),
      accessExpiresAt(accessExpiresAt),
      refreshToken(std::move(refreshToken)),
      refreshExpiresAt(refreshExpiresAt),
      user(std::move(user)),
      storedAccountId(std::move(accountId)),
      pinnedScope(std::move(pinnedScope)) {
    if (!storedAccountId && this->user) storedAccountId = this->user->uid;
}

StoredSession::StoredSession(const AuthResultDTO& authResult)
    : StoredSession(authResult.accessToken, authResult.accessExpiresAt, authResult.refreshToken,
                    authResult.refreshExpiresAt, authResult.user, authResult.user.uid) {}

std::optional<std::string> StoredSession::accountId() const {
    if (storedAccountId) return storedAccountId;
    if (user) return user->uid;
    return std::nullopt;
}

std::string StoredSession::fingerprint() const {
    return SessionStore::fingerprint(accessToken);
}

void StoredSession::encode(JSONObjectWriter& writer) const {
    writer.field("accessToken", accessToken)
        .field("accessExpiresAt", accessExpiresAt)
        .field("refreshToken", refreshToken)
        .field("refreshExpiresAt", refreshExpiresAt)
        .field("user", user)
        .field("accountId", storedAccountId)
        .field("pinnedScope", pinnedScope);
}

StoredSession StoredSession::decode(const JSONObjectReader& reader) {
    // The account id is taken exactly as stored: a record without "account_id"
    // keeps it absent (its account then comes from the profile).
    auto accessToken = reader.required<std::string>("accessToken");
    const auto accessExpiresAt = reader.required<Date>("accessExpiresAt");
    auto refreshToken = reader.required<std::string>("refreshToken");
    const auto refreshExpiresAt = reader.required<Date>("refreshExpiresAt");
    StoredSession session(std::move(accessToken), accessExpiresAt, std::move(refreshToken), refreshExpiresAt);
    session.user = reader.optional<UserProfileDTO>("user");
    session.storedAccountId = reader.optional<std::string>("accountId");
    session.pinnedScope = reader.optional<CachedPinnedScopeRecord>("pinnedScope");
    return session;
}

}  // namespace qiv
