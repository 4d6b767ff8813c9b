#include "QivBrowser/App/Services/AccountChannelServices.h"

#include "DataKit/API/APIClient.h"
#include "DataKit/API/Endpoints/ChannelEndpoints.h"
#include "DataKit/Stores/SessionStore.h"

namespace qiv {
namespace {

std::int64_t generationOf(SessionGeneration generation) {
    return static_cast<std::int64_t>(generation.value());
}

// The endpoint held to the scope's account and generation; sessionChanged
// when the stored session moved on since the scope was taken.
Endpoint<ChannelDTO> accountBoundChannelEndpoint(const Endpoint<ChannelDTO>& endpoint, const ChannelRequestScope& scope,
                                                 SessionStore& sessions, const CancelToken& token) {
    token.throwIfCancelled();
    if (generationOf(sessions.sessionGeneration()) != scope.authenticationGeneration) {
        throw DomainError::sessionChanged();
    }
    const std::optional<StoredSession> stored = sessions.current();
    const std::optional<std::string> account = stored ? stored->accountId() : std::nullopt;
    if (!account || *account != scope.accountId) throw DomainError::sessionChanged();
    EndpointDescription description = endpoint.description();
    description.bindsSessionGeneration = true;
    EndpointCall call = endpoint.call();
    call.binding.accountId = *account;
    call.binding.generation = SessionGeneration(static_cast<std::uint64_t>(scope.authenticationGeneration));
    return Endpoint<ChannelDTO>(description, std::move(call));
}

// Takes everything by value, as the sign-in does: the call must not depend on
// the function object it was started from. What binds the call is read
// first; a refusal there sends nothing.
QCoro::Task<std::string> sendChannel(APIClient* client, SessionStore* store, Endpoint<ChannelDTO> endpoint,
                                     ChannelRequestScope scope, CancelToken token) {
    Endpoint<ChannelDTO> bound = accountBoundChannelEndpoint(endpoint, scope, *store, token);
    // A not-modified answer is a decoding error here.
    const ChannelDTO reply = co_await client->send(std::move(bound), std::move(token));
    co_return reply.channelCode;
}

}  // namespace

void AccountChannelServices::install(AccountServices& account, APIClient& client, SessionStore& sessions) {
    account.channelScope = scope(sessions);
    account.channelInfo = info(client, sessions);
    account.channelBind = bind(client, sessions);
}

AccountServices::ChannelScopeFunction AccountChannelServices::scope(SessionStore& sessions) {
    return [store = &sessions]() -> std::optional<ChannelRequestScope> {
        const SessionGeneration generation = store->sessionGeneration();
        const std::optional<StoredSession> stored = store->current();
        if (!stored) return std::nullopt;
        std::optional<std::string> account = stored->accountId();
        if (!account) return std::nullopt;
        // Reading the session may have loaded it: another one may be stored by now.
        if (store->sessionGeneration() != generation) return std::nullopt;
        return ChannelRequestScope{std::move(*account), generationOf(generation)};
    };
}

AccountServices::ChannelInfoFunction AccountChannelServices::info(APIClient& client, SessionStore& sessions) {
    return [client = &client, store = &sessions](ChannelRequestScope scope, CancelToken token) {
        return sendChannel(client, store, APIEndpoints::getChannel(), std::move(scope), std::move(token));
    };
}

AccountServices::ChannelBindFunction AccountChannelServices::bind(APIClient& client, SessionStore& sessions) {
    return [client = &client, store = &sessions](ChannelRequestScope scope, std::string code, CancelToken token) {
        const std::string account = scope.accountId;
        return sendChannel(
            client, store,
            APIEndpoints::bindChannel(ChannelBindDTO{.channelCode = std::move(code), .ticket = {}}, account),
            std::move(scope), std::move(token));
    };
}

}  // namespace qiv
