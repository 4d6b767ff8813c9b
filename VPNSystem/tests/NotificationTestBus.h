#pragma once

#include "TestSupport/PrivateBus.h"

#include <QtCore/QVariantMap>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusVirtualObject>

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

namespace qiv::test {

// A small notification server: records what it is asked, hands out ids,
// replaces by id, and sends the signals a real one sends when told to.
class FakeNotificationServer final : public QDBusVirtualObject {
public:
    struct Notification {
        QString appName;
        std::uint32_t replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        std::int32_t timeout = 0;
        std::uint32_t id = 0;
    };

    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";

    explicit FakeNotificationServer(const PrivateBus& bus)
        : name_(QStringLiteral("qiv-fake-notifications-%1").arg(next()++)), bus_(bus.connect(name_)) {}
    ~FakeNotificationServer() override {
        stop();
        QDBusConnection::disconnectFromBus(name_);
    }

    bool start() {
        return bus_.isConnected() && bus_.registerVirtualObject(QString::fromLatin1(path), this) &&
               bus_.registerService(QString::fromLatin1(service));
    }
    void stop() {
        bus_.unregisterService(QString::fromLatin1(service));
        bus_.unregisterObject(QString::fromLatin1(path));
    }

    // Emits ActionInvoked as the server does when the user clicks.
    bool click(std::uint32_t id, const QString& action = QStringLiteral("default")) {
        return emitSignal(bus_, QStringLiteral("ActionInvoked"),
                          {QVariant::fromValue<quint32>(id), QVariant::fromValue(action)});
    }
    // Emits NotificationClosed (2: dismissed by the user).
    bool closeByUser(std::uint32_t id) {
        return emitSignal(bus_, QStringLiteral("NotificationClosed"),
                          {QVariant::fromValue<quint32>(id), QVariant::fromValue<quint32>(2)});
    }

    static bool emitSignal(QDBusConnection& from, const QString& name, const QVariantList& arguments) {
        auto message = QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(service), name);
        message.setArguments(arguments);
        return from.send(message);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QVariantList a = message.arguments();
        if (message.member() == QLatin1String("Notify") && a.size() == 8) {
            if (refuse) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.Notifications.Error.Refused"),
                                                         QStringLiteral("refused by the test")));
                return true;
            }
            Notification n{a[0].toString(),
                           a[1].value<quint32>(),
                           a[2].toString(),
                           a[3].toString(),
                           a[4].toString(),
                           a[5].toStringList(),
                           qdbus_cast<QVariantMap>(a[6]),
                           a[7].value<qint32>(),
                           0};
            n.id = n.replacesId != 0 && shown.count(n.replacesId) ? n.replacesId : nextId++;
            shown[n.id] = n;
            notified.push_back(n);
            connection.send(message.createReply(QVariant::fromValue<quint32>(n.id)));
            return true;
        }
        if (message.member() == QLatin1String("CloseNotification") && a.size() == 1) {
            const auto id = a[0].value<quint32>();
            closed.push_back(id);
            connection.send(message.createReply());
            if (shown.erase(id)) {
                auto bus = QDBusConnection(name_);
                emitSignal(bus, QStringLiteral("NotificationClosed"),
                           {QVariant::fromValue<quint32>(id), QVariant::fromValue<quint32>(3)});
            }
            return true;
        }
        connection.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), message.member()));
        return true;
    }

    std::vector<Notification> notified;
    std::vector<std::uint32_t> closed;
    std::map<std::uint32_t, Notification> shown;
    bool refuse = false;

private:
    static std::atomic<int>& next() {
        static std::atomic<int> counter{0};
        return counter;
    }

    QString name_;
    QDBusConnection bus_;
    std::uint32_t nextId = 1;
};

}  // namespace qiv::test
