#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

namespace qiv {

enum class LoginItemStatus {
    Enabled,           // opens at login
    Disabled,          // does not
    RequiresApproval,  // registered, still to be allowed by the user
};

// The permission to post desktop notifications.
enum class NotificationAuthorization {
    Authorized,     // "已开启"
    Denied,         // "未开启"
    NotDetermined,  // "首次需要时询问"
};

QString title(NotificationAuthorization authorization);

// Opening the application at login. Main thread.
class LoginItemControlling {
public:
    virtual ~LoginItemControlling() = default;

    // Read from the system on every call.
    virtual LoginItemStatus status() const = 0;
    // Throws when the system refuses.
    virtual void setEnabled(bool enabled) = 0;
    virtual void openSystemSettings() = 0;
};

// The notification permission. Main thread.
class NotificationStatusReading {
public:
    virtual ~NotificationStatusReading() = default;

    // Never fails.
    virtual QCoro::Task<NotificationAuthorization> authorization() = 0;
    // False when no settings program could be started.
    virtual bool openSystemSettings() = 0;
};

}  // namespace qiv
