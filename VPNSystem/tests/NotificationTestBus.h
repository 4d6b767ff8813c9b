#pragma once

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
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

// A bus daemon of the test's own: nothing on it but what the test puts there,
// and no service files unless the test gives some, so no real notification
// server of the machine can ever be started by a test.
class PrivateBus {
public:
    // `activatable`: names the bus lists as startable; their program only
    // fails, so a test must never call them.
    explicit PrivateBus(const QStringList& activatable = {}) {
        const QString services = folder_.filePath(QStringLiteral("services"));
        QDir().mkpath(services);
        for (const QString& name : activatable) {
            QFile file(services + QLatin1Char('/') + name + QStringLiteral(".service"));
            if (!file.open(QIODevice::WriteOnly)) return;
            file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/false\n").arg(name).toUtf8());
        }
        QFile config(folder_.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly)) return;
        config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <servicedir>%2</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                         .arg(folder_.path(), services)
                         .toUtf8());
        config.close();
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                      QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(5000)) return;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {}
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        if (daemon_.state() == QProcess::NotRunning) return;
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& address() const { return address_; }

    // A new client connection of its own; disconnected by the caller.
    QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(address_, name); }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
};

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
