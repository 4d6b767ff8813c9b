#include "DataKit/API/Endpoints/AccountEndpoints.h"

#include "CoreKit/Unicode.h"
#include "DataKit/API/EndpointTable.h"

#include <QtCore/QString>

namespace qiv::APIEndpoints {
namespace {

std::string lowercased(const std::string& text) {
    return QString::fromStdString(text).toLower().toStdString();
}

}  // namespace

Endpoint<UserProfileDTO> getMe() {
    return {EndpointTable::getMe, {}};
}

Endpoint<EmptyData> deleteAccount() {
    return {EndpointTable::deleteAccount, {.body = EndpointBody::of(DeleteAccountRequestDTO{true})}};
}

Endpoint<UserProfileDTO> bindEmail(BindEmailRequestDTO body) {
    return {EndpointTable::bindEmail, {.body = EndpointBody::of(std::move(body))}};
}

Endpoint<DeviceListDTO> listDevices() {
    return {EndpointTable::listDevices, {}};
}

Endpoint<EmptyData> kickDevice(const std::string& deviceId) {
    // Checked before lower-casing, which would turn bad bytes into valid replacement characters.
    return {EndpointTable::kickDevice, {.pathValue = unicode::isValidUtf8(deviceId) ? lowercased(deviceId) : deviceId}};
}

Endpoint<EmptyData> sendEmailBindCode(EmailBindCodeRequestDTO body) {
    return {EndpointTable::sendEmailBindCode, {.body = EndpointBody::of(std::move(body))}};
}

Endpoint<EmptyData> changePassword(ChangePasswordRequestDTO body) {
    return {EndpointTable::changePassword, {.body = EndpointBody::of(std::move(body))}};
}

}  // namespace qiv::APIEndpoints
