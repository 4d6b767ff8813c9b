#include "VPNKit/Health/LogindSleepSource.h"

#include "CoreKit/Log.h"

#include <QtCore/QMetaType>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <atomic>

namespace qiv {

namespace {

constexpr auto service = "org.freedesktop.login1";
constexpr auto path = "/org/freedesktop/login1";
constexpr auto interface = "org.freedesktop.login1.Manager";
constexpr auto signalName = "PrepareForSleep";

QString uniqueConnectionName() {
    static std::atomic<int> next{0};
    return QStringLiteral("qiv-sleep-source-%1").arg(next++);
}

}  // namespace

LogindSleepSource::LogindSleepSource(std::function<void(Event)> onEvent, QString busAddress, QObject* parent)
    : QObject(parent),
      onEvent_(std::move(onEvent)),
      busAddress_(std::move(busAddress)),
      connectionName_(uniqueConnectionName()) {}

LogindSleepSource::~LogindSleepSource() {
    if (!started_) return;
    QDBusConnection bus = busAddress_.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(connectionName_);
    bus.disconnect(service, path, interface, signalName, this, SLOT(prepareForSleep(QDBusMessage)));
    if (!busAddress_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
}

bool LogindSleepSource::start() {
    if (started_) return true;
    QDBusConnection bus = busAddress_.isEmpty() ? QDBusConnection::systemBus()
                                                : QDBusConnection::connectToBus(busAddress_, connectionName_);
    if (!bus.isConnected()) {
        qCWarning(Log::tunnel()).noquote()
            << "无法连接系统总线，休眠与唤醒将不会暂停健康检查：" << bus.lastError().message();
        if (!busAddress_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
        return false;
    }
    if (!bus.connect(service, path, interface, signalName, this, SLOT(prepareForSleep(QDBusMessage)))) {
        qCWarning(Log::tunnel()).noquote() << "无法订阅休眠通知：" << bus.lastError().message();
        if (!busAddress_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
        return false;
    }
    started_ = true;
    return true;
}

std::optional<LogindSleepSource::Event> LogindSleepSource::eventFromArguments(const QVariantList& arguments) {
    if (arguments.size() != 1 || arguments.front().metaType() != QMetaType::fromType<bool>()) return std::nullopt;
    return arguments.front().toBool() ? Event::Sleep : Event::Wake;
}

void LogindSleepSource::prepareForSleep(const QDBusMessage& message) {
    const auto event = eventFromArguments(message.arguments());
    if (event && onEvent_) onEvent_(*event);
}

}  // namespace qiv
