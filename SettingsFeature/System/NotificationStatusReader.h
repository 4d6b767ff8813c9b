#pragma once

#include "CoreKit/Async/Clock.h"
#include "SettingsFeature/Model/SettingsPorts.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtDBus/QDBusConnection>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace qiv {

// The notification permission as the desktop grants it: authorized while a
// notification server answers GetServerInformation on the session bus within
// a short limit, denied otherwise (nothing to ask means nothing is shown).
// The settings open in the desktop's own settings program. Main thread; the
// sleeper must outlive the reader.
class NotificationStatusReader final : public NotificationStatusReading {
public:
    static constexpr std::chrono::milliseconds answerLimit{1500};
    // Starts a program detached; true when it started.
    using Launch = std::function<bool(const QStringList& arguments)>;

    NotificationStatusReader(QDBusConnection bus, Sleeper& sleeper, Launch launch = startDetached);
    ~NotificationStatusReader() override;

    QCoro::Task<NotificationAuthorization> authorization() override;
    // Tries the argument vectors for the running desktop in order, stopping at
    // the first that starts; false when none starts.
    bool openSystemSettings() override;

    // The notification settings programs for XDG_CURRENT_DESKTOP's value:
    // KDE's, GNOME's, or both (GNOME's first) for another desktop.
    static std::vector<QStringList> settingsCommands(const QString& currentDesktop);
    static bool startDetached(const QStringList& arguments);

private:
    QDBusConnection bus_;
    Sleeper& sleeper_;
    Launch launch_;
    // Parent of the calls in flight, so none outlives the reader.
    std::unique_ptr<QObject> calls_;
};

}  // namespace qiv
