#include "SettingsFeature/System/NotificationStatusReader.h"

#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Async/WithTimeout.h"
#include "CoreKit/Log.h"

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>

namespace qiv {

NotificationStatusReader::NotificationStatusReader(QDBusConnection bus, Sleeper& sleeper, Launch launch)
    : bus_(std::move(bus)), sleeper_(sleeper), launch_(std::move(launch)), calls_(std::make_unique<QObject>()) {}

NotificationStatusReader::~NotificationStatusReader() = default;

QCoro::Task<NotificationAuthorization> NotificationStatusReader::authorization() {
    OneShot<bool> answered(false);
    const auto message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetServerInformation"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), calls_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [answered](QDBusPendingCallWatcher* call) {
        answered.resolve(!call->isError());
        call->deleteLater();
    });
    // The watcher (or its going with the reader) holds the only producer handle.
    auto wait = answered.wait();
    { const OneShot<bool> dropped = std::move(answered); }
    bool authorized = false;
    try {
        authorized =
            co_await withTimeout<bool>(sleeper_, std::chrono::duration_cast<Nanoseconds>(answerLimit),
                                       [wait](CancelToken) mutable -> QCoro::Task<bool> { co_return co_await wait; });
    } catch (const TimeoutError&) {
        qCInfo(Log::app()) << "no notification server answered in time";
    }
    co_return authorized ? NotificationAuthorization::Authorized : NotificationAuthorization::Denied;
}

std::vector<QStringList> NotificationStatusReader::settingsCommands(const QString& currentDesktop) {
    const QStringList kde{QStringLiteral("systemsettings"), QStringLiteral("kcm_notifications")};
    const QStringList gnome{QStringLiteral("gnome-control-center"), QStringLiteral("notifications")};
    const QStringList names = currentDesktop.split(u':', Qt::SkipEmptyParts);
    const auto listed = [&names](const char16_t* name) {
        for (const QString& entry : names) {
            if (entry.compare(QStringView(name), Qt::CaseInsensitive) == 0) return true;
        }
        return false;
    };
    if (listed(u"KDE")) return {kde};
    if (listed(u"GNOME") || listed(u"Unity")) return {gnome};
    return {gnome, kde};
}

bool NotificationStatusReader::startDetached(const QStringList& arguments) {
    if (arguments.isEmpty()) return false;
    return QProcess::startDetached(arguments.first(), arguments.mid(1));
}

bool NotificationStatusReader::openSystemSettings() {
    const QString desktop = QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    for (const QStringList& command : settingsCommands(desktop)) {
        if (launch_(command)) return true;
    }
    qCInfo(Log::app()) << "no notification settings program started";
    return false;
}

}  // namespace qiv
