#include "VPNSystem/Notifications/UserNotificationPoster.h"

#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Async/SerialGate.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Log.h"

#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusServiceWatcher>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>

namespace qiv {

namespace {

constexpr auto objectPath = "/org/freedesktop/Notifications";
constexpr auto interfaceName = "org.freedesktop.Notifications";
constexpr auto busService = "org.freedesktop.DBus";
constexpr auto busPath = "/org/freedesktop/DBus";
constexpr auto busInterface = "org.freedesktop.DBus";
// The server picks its own default display time.
constexpr int serverDefaultTimeout = -1;

QString uniqueConnectionName() {
    static std::atomic<int> next{0};
    return QStringLiteral("qiv-notifications-%1").arg(next++);
}

}  // namespace

struct UserNotificationPoster::State {
    struct Pending {
        std::uint64_t ticket = 0;
        TaskHandle task;
    };

    State(std::function<void()> open, Sleeper& s, Options o)
        : options(std::move(o)), sleeper(s), onOpen(std::move(open)) {
        if (!options.busAddress.isEmpty()) {
            connectionName = uniqueConnectionName();
            QDBusConnection::connectToBus(options.busAddress, connectionName);
        }
    }
    ~State() {
        if (!connectionName.isEmpty()) QDBusConnection::disconnectFromBus(connectionName);
    }

    QDBusConnection bus() const {
        return connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connectionName);
    }

    // Takes the id of our notification shown as `serverId`; the maps stay
    // one to one even when a restarted server hands out an id again.
    void record(const std::string& identifier, std::uint32_t serverId) {
        forgetIdentifier(identifier);
        forgetServerId(serverId);
        serverIds[identifier] = serverId;
        identifiers[serverId] = identifier;
    }
    void forgetIdentifier(const std::string& identifier) {
        if (const auto it = serverIds.find(identifier); it != serverIds.end()) {
            identifiers.erase(it->second);
            serverIds.erase(it);
        }
    }
    void forgetServerId(std::uint32_t serverId) {
        if (const auto it = identifiers.find(serverId); it != identifiers.end()) {
            serverIds.erase(it->second);
            identifiers.erase(it);
        }
    }
    void forgetAllShown() {
        serverIds.clear();
        identifiers.clear();
    }
    void dropPending(const std::string& identifier) {
        if (const auto it = pending.find(identifier); it != pending.end()) {
            it->second.task.cancel();
            pending.erase(it);
        }
    }

    const Options options;
    Sleeper& sleeper;
    const std::function<void()> onOpen;
    QString connectionName;

    mutable std::mutex lock;
    OpenHandler openHandler;  // under `lock`

    // The rest only on the owner thread.
    SerialGate gate;
    std::map<std::string, std::uint32_t> serverIds;
    std::map<std::uint32_t, std::string> identifiers;
    std::map<std::string, Pending> pending;
    std::uint64_t nextTicket = 0;
};

namespace {

using State = UserNotificationPoster::State;

class NotificationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reply, or an error message of QtDBus' own when the call could not be
// made or no reply came in time.
QCoro::Task<QDBusMessage> awaitCall(QDBusConnection bus, QDBusMessage call) {
    OneShot<QDBusMessage> reply(
        QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.NoReply"), QStringLiteral("no reply")));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [reply, watcher] {
        reply.resolve(watcher->reply());
        watcher->deleteLater();
    });
    co_return co_await reply;
}

QDBusMessage busCall(const char* method, QVariantList arguments) {
    auto call = QDBusMessage::createMethodCall(busService, busPath, busInterface, QString::fromLatin1(method));
    call.setArguments(std::move(arguments));
    return call;
}

QDBusMessage serverCall(const char* method, QVariantList arguments) {
    auto call = QDBusMessage::createMethodCall(UserNotificationPoster::serviceName, objectPath, interfaceName,
                                               QString::fromLatin1(method));
    call.setArguments(std::move(arguments));
    return call;
}

bool isReply(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage;
}

std::string userNotificationPosterDescribe(const QDBusMessage& reply) {
    return (reply.errorName() + QStringLiteral("：") + reply.errorMessage()).toStdString();
}

void logDropped(const std::string& identifier, const std::string& why) {
    qCWarning(Log::app()).noquote() << QString::fromStdString("通知未能显示（" + identifier + "）：" + why);
}

QCoro::Task<bool> authorized(std::shared_ptr<State> state) {
    const QDBusConnection bus = state->bus();
    if (!bus.isConnected()) co_return false;
    const QString service = QString::fromLatin1(UserNotificationPoster::serviceName);
    const QDBusMessage owned = co_await awaitCall(bus, busCall("NameHasOwner", {service}));
    if (isReply(owned) && owned.arguments().size() == 1 && owned.arguments().front().toBool()) co_return true;
    // A server the bus starts on the first call counts as present too.
    const QDBusMessage activatable = co_await awaitCall(bus, busCall("ListActivatableNames", {}));
    co_return isReply(activatable) && activatable.arguments().size() == 1 &&
        activatable.arguments().front().toStringList().contains(service);
}

// Runs on the gate: the id it replaces is the one the previous call recorded.
QCoro::Task<void> notify(std::shared_ptr<State> state, VPNNotificationContent content) {
    std::uint32_t replaces = 0;
    if (const auto it = state->serverIds.find(content.identifier); it != state->serverIds.end()) replaces = it->second;
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), state->options.desktopEntry},
        {QStringLiteral("suppress-sound"), true},
    };
    const QDBusMessage reply = co_await awaitCall(
        state->bus(),
        serverCall("Notify",
                   {state->options.applicationName, QVariant::fromValue<quint32>(replaces), QString(),
                    QString::fromStdString(content.title), QString::fromStdString(content.body),
                    QStringList{QString::fromLatin1(UserNotificationPoster::defaultAction), QStringLiteral("打开")},
                    hints, QVariant::fromValue<qint32>(serverDefaultTimeout)}));
    if (!isReply(reply)) throw NotificationError("通知服务未接受通知：" + userNotificationPosterDescribe(reply));
    const QVariantList arguments = reply.arguments();
    if (arguments.size() != 1 || arguments.front().metaType() != QMetaType::fromType<quint32>()) {
        throw NotificationError("通知服务的回复无法识别");
    }
    state->record(content.identifier, arguments.front().value<quint32>());
}

QCoro::Task<void> showOnGate(std::shared_ptr<State> state, VPNNotificationContent content) {
    SerialGate& gate = state->gate;
    co_await gate.run<void>([state, content]() { return notify(state, content); });
}

QCoro::Task<void> close(std::shared_ptr<State> state, std::vector<std::string> identifiers) {
    for (const auto& identifier : identifiers) {
        const auto it = state->serverIds.find(identifier);
        if (it == state->serverIds.end()) continue;
        const std::uint32_t serverId = it->second;
        state->forgetIdentifier(identifier);
        // Gone from our side whatever the server says: it may have closed it already.
        (void)co_await awaitCall(state->bus(), serverCall("CloseNotification", {QVariant::fromValue(serverId)}));
    }
}

QCoro::Task<void> postWith(std::shared_ptr<State> state, VPNNotificationContent content) {
    if (!co_await authorized(state)) co_return;
    state->dropPending(content.identifier);
    try {
        co_await showOnGate(state, content);
    } catch (const std::exception& error) {
        logDropped(content.identifier, error.what());
    }
}

QCoro::Task<void> fire(std::shared_ptr<State> state, VPNNotificationContent content, Nanoseconds delay,
                       std::uint64_t ticket, CancelToken token) {
    co_await state->sleeper.sleep(delay, token);
    // Due now: no longer pending, so cancelling it is too late.
    if (const auto it = state->pending.find(content.identifier);
        it != state->pending.end() && it->second.ticket == ticket) {
        state->pending.erase(it);
    }
    try {
        co_await showOnGate(state, content);
    } catch (const std::exception& error) {
        logDropped(content.identifier, error.what());
    }
}

QCoro::Task<bool> scheduleWith(std::shared_ptr<State> state, QObject* owner, LifetimeGuard::Watch alive,
                               VPNNotificationContent content, double afterSeconds) {
    // Also false for NaN.
    if (!(afterSeconds > 0)) co_return false;
    if (!co_await authorized(state)) co_return false;
    if (!alive) co_return false;
    const Nanoseconds delay = durationFromSeconds(std::max(afterSeconds, 1.0));
    state->dropPending(content.identifier);
    const std::uint64_t ticket = ++state->nextTicket;
    const std::string identifier = content.identifier;
    TaskHandle task = spawn([state, content = std::move(content), delay, ticket](
                                CancelToken token) { return fire(state, content, delay, ticket, std::move(token)); },
                            owner);
    state->pending[identifier] = State::Pending{ticket, std::move(task)};
    co_return true;
}

QCoro::Task<void> removeWith(std::shared_ptr<State> state, std::vector<std::string> identifiers) {
    SerialGate& gate = state->gate;
    co_await gate.run<void>([state, identifiers]() { return close(state, identifiers); });
}

QCoro::Task<void> nothing() {
    co_return;
}

}  // namespace

UserNotificationPoster::UserNotificationPoster(std::function<void()> onOpen, Sleeper& sleeper, Options options,
                                               QObject* parent)
    : QObject(parent), state_(std::make_shared<State>(std::move(onOpen), sleeper, std::move(options))) {
    // Closed notifications leave the maps whether or not clicks are reported.
    state_->bus().connect(serviceName, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
                          SLOT(notificationClosed(QDBusMessage)));
    // A server that went away took our notifications with it, and a new one
    // hands out its ids afresh: an old id may now be another program's
    // notification, which we must neither replace nor take a click on as ours.
    auto* watcher = new QDBusServiceWatcher(serviceName, state_->bus(), QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { state_->forgetAllShown(); });
}

UserNotificationPoster::UserNotificationPoster(std::function<void()> onOpen, Sleeper& sleeper, QObject* parent)
    : UserNotificationPoster(std::move(onOpen), sleeper, Options{}, parent) {}

UserNotificationPoster::~UserNotificationPoster() {
    QDBusConnection bus = state_->bus();
    bus.disconnect(serviceName, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
                   SLOT(notificationClosed(QDBusMessage)));
    if (activated_) {
        bus.disconnect(serviceName, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
                       SLOT(actionInvoked(QDBusMessage)));
    }
    for (auto& [identifier, pending] : state_->pending) pending.task.cancel();
    state_->pending.clear();
}

UserNotificationPoster::OpenHandler UserNotificationPoster::onOpenNotification() const {
    const std::lock_guard guard(state_->lock);
    return state_->openHandler;
}

void UserNotificationPoster::setOnOpenNotification(OpenHandler handler) {
    const std::lock_guard guard(state_->lock);
    state_->openHandler = std::move(handler);
}

void UserNotificationPoster::activate() {
    if (activated_) return;
    activated_ = state_->bus().connect(serviceName, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
                                       SLOT(actionInvoked(QDBusMessage)));
    if (!activated_) {
        qCWarning(Log::app()).noquote()
            << QStringLiteral("无法订阅通知的点击：%1").arg(state_->bus().lastError().message());
    }
}

QCoro::Task<void> UserNotificationPoster::post(VPNNotificationContent content) {
    return postWith(state_, std::move(content));
}

QCoro::Task<bool> UserNotificationPoster::schedule(VPNNotificationContent content, double afterSeconds) {
    return scheduleWith(state_, this, lifetime_.watch(), std::move(content), afterSeconds);
}

QCoro::Task<void> UserNotificationPoster::cancelScheduled(std::string identifier) {
    state_->dropPending(identifier);
    return nothing();
}

QCoro::Task<void> UserNotificationPoster::removeDelivered(std::vector<std::string> identifiers) {
    return removeWith(state_, std::move(identifiers));
}

QCoro::Task<bool> UserNotificationPoster::isAuthorized() const {
    return authorized(state_);
}

QCoro::Task<void> UserNotificationPoster::show(VPNNotificationContent content) {
    return showOnGate(state_, std::move(content));
}

void UserNotificationPoster::actionInvoked(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 2 || arguments[0].metaType() != QMetaType::fromType<quint32>() ||
        arguments[1].toString() != QLatin1String(defaultAction)) {
        return;
    }
    // Every client on the bus hears every click: only ours count.
    const auto it = state_->identifiers.find(arguments[0].value<quint32>());
    if (it == state_->identifiers.end()) return;
    const std::string identifier = it->second;
    if (state_->onOpen) state_->onOpen();
    const OpenHandler handler = onOpenNotification();
    if (handler) handler(identifier);
}

void UserNotificationPoster::notificationClosed(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.empty() || arguments[0].metaType() != QMetaType::fromType<quint32>()) return;
    state_->forgetServerId(arguments[0].value<quint32>());
}

}  // namespace qiv
