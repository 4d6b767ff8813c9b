#include "DataKit/API/Endpoints/AuthEndpoints.h"

#include "DataKit/API/EndpointTable.h"

namespace qiv::APIEndpoints {

Endpoint<TokenPairDTO> refresh(RefreshRequestDTO body, bool broadcastsSessionEvents, OptionalText sessionFingerprint) {
    return {EndpointTable::refresh,
            {.body = EndpointBody::of(std::move(body)),
             .quiet = !broadcastsSessionEvents,
             .binding = {.sessionFingerprint = std::move(sessionFingerprint)}}};
}

Endpoint<AuthResultDTO> deviceAuth(DeviceAuthRequestDTO body) {
    return {EndpointTable::deviceAuth, {.body = EndpointBody::of(std::move(body))}};
}

Endpoint<AuthResultDTO> login(LoginRequestDTO body) {
    return {EndpointTable::login, {.body = EndpointBody::of(std::move(body))}};
}

Endpoint<EmptyData> requestPasswordReset(PasswordResetRequestDTO body) {
    return {EndpointTable::requestPasswordReset, {.body = EndpointBody::of(std::move(body))}};
}

Endpoint<AuthResultDTO> confirmPasswordReset(PasswordResetConfirmRequestDTO body) {
    return {EndpointTable::confirmPasswordReset, {.body = EndpointBody::of(std::move(body))}};
}

Endpoint<EmptyData> logout() {
    return {EndpointTable::logout, {}};
}

}  // namespace qiv::APIEndpoints
