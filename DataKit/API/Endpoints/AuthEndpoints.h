#pragma once

#include "DataKit/API/Endpoint.h"
#include "DataKit/API/ResponseEnvelope.h"
#include "DataKit/Records/AuthRecords.h"
#include "DataKit/Records/PasswordRecords.h"

#include <optional>
#include <string>

namespace qiv::APIEndpoints {

// The operations of sign-in, password reset, token refresh and logout, one factory each. A factory only places its
// arguments; it does no input or output and reads no state.

using OptionalText = std::optional<std::string>;

Endpoint<TokenPairDTO> refresh(RefreshRequestDTO body, bool broadcastsSessionEvents, OptionalText sessionFingerprint);
Endpoint<AuthResultDTO> deviceAuth(DeviceAuthRequestDTO body);
Endpoint<AuthResultDTO> login(LoginRequestDTO body);
Endpoint<EmptyData> requestPasswordReset(PasswordResetRequestDTO body);
Endpoint<AuthResultDTO> confirmPasswordReset(PasswordResetConfirmRequestDTO body);
Endpoint<EmptyData> logout();

}  // namespace qiv::APIEndpoints
