#pragma once

#include "DataKit/API/Endpoint.h"
#include "DataKit/API/ResponseEnvelope.h"
#include "DataKit/Records/AccountRecords.h"
#include "DataKit/Records/PasswordRecords.h"

#include <optional>
#include <string>

namespace qiv::APIEndpoints {

// The operations of the signed-in account: profile, e-mail, password, devices and deletion, one factory each. A factory
// only places its arguments; it does no input or output and reads no state.

using OptionalText = std::optional<std::string>;

Endpoint<UserProfileDTO> getMe();
Endpoint<EmptyData> deleteAccount();
Endpoint<UserProfileDTO> bindEmail(BindEmailRequestDTO body);
Endpoint<DeviceListDTO> listDevices();
Endpoint<EmptyData> kickDevice(const std::string& deviceId);
Endpoint<EmptyData> sendEmailBindCode(EmailBindCodeRequestDTO body);
Endpoint<EmptyData> changePassword(ChangePasswordRequestDTO body);

}  // namespace qiv::APIEndpoints
