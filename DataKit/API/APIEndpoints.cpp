#include "DataKit/API/APIEndpoints.h"

namespace qiv::APIEndpoints {

Endpoint<TokenPairDTO> refresh(RefreshRequestDTO body, bool broadcastsSessionEvents,
                               std::optional<std::string> sessionFingerprint) {
    return Endpoint<TokenPairDTO>(EndpointSpec{
        .operationId = "refresh",
        .method = HTTPMethod::Post,
        .path = "/app/v1/auth/refresh",
        .hostOverride = std::nullopt,
        .queryItems = {},
        .body = EndpointBody::of(std::move(body)),
        .auth = EndpointAuth::None,
        .signing = EndpointSigning::Always,
        .idempotencyKey = std::nullopt,
        .expectsNotModified = false,
        .ifNoneMatch = std::nullopt,
        .preservesResponseKeys = false,
        .broadcastsSessionEvents = broadcastsSessionEvents,
        .allowsTokenRefresh = false,
        .boundSessionFingerprint = std::move(sessionFingerprint),
        .boundAccountId = std::nullopt,
        .timeoutInterval = std::nullopt,
        .bindsAuthenticationGeneration = false,
        .boundAuthenticationGeneration = std::nullopt,
        .pathRefused = false,
    });
}

}  // namespace qiv::APIEndpoints
