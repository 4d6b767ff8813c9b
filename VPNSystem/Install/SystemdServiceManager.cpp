#include "VPNSystem/Install/SystemdServiceManager.h"

#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Log.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusVariant>

namespace qiv {

namespace {

constexpr auto service = "org.freedesktop.systemd1";
constexpr auto managerPath = "/org/freedesktop/systemd1";
constexpr auto managerInterface = "org.freedesktop.systemd1.Manager";
constexpr auto unitInterface = "org.freedesktop.systemd1.Unit";
constexpr auto propertiesInterface = "org.freedesktop.DBus.Properties";

// The reply of an asynchronous call; nothing on an error reply.
QCoro::Task<std::optional<QDBusMessage>> reply(QDBusConnection bus, QDBusMessage call) {
    OneShot<std::optional<QDBusMessage>> shot(std::nullopt);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [shot](QDBusPendingCallWatcher* finished) {
        const QDBusMessage message = finished->reply();
        if (message.type() == QDBusMessage::ReplyMessage) {
            shot.resolve(message);
        } else {
            // A D-Bus error has a name and a message where other systems give a domain and a code.
            qCCritical(Log::vpn()).noquote()
                << QStringLiteral("查询系统扩展状态失败：%1 %2").arg(message.errorName(), message.errorMessage());
            shot.resolve(std::nullopt);
        }
        finished->deleteLater();
    });
    co_return co_await shot;
}

}  // namespace

SystemdServiceManager::SystemdServiceManager(QDBusConnection bus) : bus_(std::move(bus)) {}

QCoro::Task<std::optional<TunnelServiceUnitState>> SystemdServiceManager::unitState(std::string unit) {
    if (!bus_.isConnected()) co_return std::nullopt;
    auto load = QDBusMessage::createMethodCall(service, managerPath, managerInterface, "LoadUnit");
    load << QString::fromStdString(unit);
    const auto loaded = co_await reply(bus_, load);
    if (!loaded || loaded->arguments().size() != 1) co_return std::nullopt;
    const auto path = qvariant_cast<QDBusObjectPath>(loaded->arguments().front()).path();
    if (path.isEmpty()) co_return std::nullopt;

    auto getAll = QDBusMessage::createMethodCall(service, path, propertiesInterface, "GetAll");
    getAll << QString::fromLatin1(unitInterface);
    const auto properties = co_await reply(bus_, getAll);
    if (!properties || properties->arguments().size() != 1) co_return std::nullopt;
    const auto argument = properties->arguments().front();
    if (!argument.canConvert<QDBusArgument>()) co_return std::nullopt;
    QVariantMap map;
    argument.value<QDBusArgument>() >> map;
    const auto text = [&map](const char* name) -> std::optional<std::string> {
        const auto found = map.constFind(QString::fromLatin1(name));
        if (found == map.constEnd()) return std::nullopt;
        QVariant value = *found;
        if (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        if (value.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
        return value.toString().toStdString();
    };
    auto loadState = text("LoadState");
    auto activeState = text("ActiveState");
    auto unitFileState = text("UnitFileState");
    if (!loadState || !activeState || !unitFileState) co_return std::nullopt;
    co_return TunnelServiceUnitState{std::move(*loadState), std::move(*activeState), std::move(*unitFileState)};
}

}  // namespace qiv
