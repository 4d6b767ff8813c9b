#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

namespace qiv {

// Whether the desktop opens the application at login from its autostart entry.
enum class AutostartEntryStatus {
    Enabled,   // opens at login
    Disabled,  // does not
};

// The permission to post desktop notifications.
enum class NotificationAuthorization {
    Authorized,     // "已开启"
    Denied,         // "未开启"
    NotDetermined,  // "首次需要时询问"
};

QString title(NotificationAuthorization authorization);

// Opening the application at login through its autostart entry. Main thread.
class AutostartEntryControlling {
public:
    virtual ~AutostartEntryControlling() = default;

    // Read from the entry on every call.
    virtual AutostartEntryStatus status() const = 0;
    // Throws when the entry cannot be written or removed.
    virtual void setEnabled(bool enabled) = 0;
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
