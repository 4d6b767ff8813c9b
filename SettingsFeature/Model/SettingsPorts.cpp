#include "SettingsFeature/Model/SettingsPorts.h"

#include "SettingsFeature/Texts/SettingsStrings.h"

namespace qiv {

QString title(NotificationAuthorization authorization) {
    switch (authorization) {
        case NotificationAuthorization::Authorized: return SettingsStrings::notificationsOn();
        case NotificationAuthorization::Denied: return SettingsStrings::notificationsOff();
        case NotificationAuthorization::NotDetermined: return SettingsStrings::notificationsNotDetermined();
    }
    return {};
}

}  // namespace qiv
