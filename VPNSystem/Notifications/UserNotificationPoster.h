#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "DomainKit/VPN/VPNNotifying.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDBusMessage;

namespace qiv {

// The application's one way to show desktop notifications, over the
// freedesktop notification service on the session bus.
//
// - Notifications are allowed while a notification server is on the bus
//   (running, or one the bus can start); there is no permission to ask for.
// - Our identifiers map to the server's ids: posting again under an
//   identifier replaces the notification shown under it, and a scheduled one
//   not yet shown under it is dropped.
// - A click (the "default" action) runs `onOpen`, then the open handler with
//   the notification's identifier. Only our own notifications count, and only
//   signals from the server that owns the service name.
// - Scheduling waits on the injected sleeper; a notification is never shown
//   sooner than one second after it was scheduled.
//
// Every call to the server goes through one queue, so a replacement always
// names the id of what it replaces. Errors of the server are dropped (logged).
// Lives on, and is used from, the thread that made it; the handlers may be set
// from any thread. Calls still running keep what they need alive, so the
// poster may go away before them.
class UserNotificationPoster final : public QObject, public VPNNotifying {
    Q_OBJECT
    Q_MOC_INCLUDE(<QtDBus / QDBusMessage>)
public:
    using OpenHandler = std::function<void(const std::string& identifier)>;

    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* defaultAction = "default";

    struct Options {
        // What the server shows as the sender, and the desktop entry (without
        // ".desktop") it takes the icon and the launcher from.
        QString applicationName = QStringLiteral("Qiv 浏览器");
        QString desktopEntry = QStringLiteral("qiv-browser");
        // Empty: the session bus.
        QString busAddress;
    };

    // `sleeper` times scheduled notifications and must outlive the poster.
    UserNotificationPoster(std::function<void()> onOpen, Sleeper& sleeper, Options options, QObject* parent = nullptr);
    UserNotificationPoster(std::function<void()> onOpen, Sleeper& sleeper, QObject* parent = nullptr);
    ~UserNotificationPoster() override;

    OpenHandler onOpenNotification() const;
    void setOnOpenNotification(OpenHandler handler);

    // From now on, clicks on our notifications are reported.
    void activate();

    QCoro::Task<void> post(VPNNotificationContent content) override;
    QCoro::Task<bool> schedule(VPNNotificationContent content, double afterSeconds) override;
    QCoro::Task<void> cancelScheduled(std::string identifier) override;
    QCoro::Task<void> removeDelivered(std::vector<std::string> identifiers) override;

    // Whether a notification server is on the bus now.
    QCoro::Task<bool> isAuthorized() const;
    // Shows `content` now, without asking isAuthorized(); throws (a Chinese
    // description) when the server is missing or refuses it. For callers that
    // report their own failures.
    QCoro::Task<void> show(VPNNotificationContent content);

    // For work that calls back into the poster after a wait: false once it is gone.
    LifetimeGuard::Watch lifetime() const { return lifetime_.watch(); }

    struct State;

private Q_SLOTS:
    void actionInvoked(const QDBusMessage& message);
    void notificationClosed(const QDBusMessage& message);

private:
    // Shared with the calls still running, which need it after the poster is gone.
    std::shared_ptr<State> state_;
    bool activated_ = false;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
