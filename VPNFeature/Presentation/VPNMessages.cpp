#include "VPNFeature/Presentation/VPNMessages.h"

#include "VPNFeature/VPNStrings.h"

namespace qiv {

std::optional<QString> VPNMessages::copy(const DomainError& error) {
    switch (error.kind()) {
        case DomainError::Kind::SessionChanged: return std::nullopt;
        case DomainError::Kind::Business:
            if (error.serverCode() == 3303) return QString::fromUtf8(VPNStrings::noNodeAvailable);
            break;
        case DomainError::Kind::TunnelConnectFailed: return QString::fromUtf8(VPNStrings::nodeUnreachable);
        case DomainError::Kind::Network: return QString::fromUtf8(VPNStrings::networkFailed);
        case DomainError::Kind::VpnPermissionDenied: return QString::fromUtf8(VPNStrings::permissionDenied);
        case DomainError::Kind::DeviceIdentityUnavailable:
            return QString::fromUtf8(VPNStrings::deviceIdentityUnavailable);
        default: break;
    }
    return shownMessage(error.userMessage());
}

QString VPNMessages::shownMessage(const std::string& userMessage) {
    return QString::fromStdString(userMessage)
        .replace(QString::fromUtf8(VPNStrings::serverDeviceWord), QString::fromUtf8(VPNStrings::localDeviceWord));
}

}  // namespace qiv
