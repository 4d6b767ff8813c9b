#include "VPNSystem/Notifications/TunnelHealthNoticeDelivery.h"

namespace qiv {

namespace {

QCoro::Task<void> deliverNotice(UserNotificationPoster* poster, LifetimeGuard::Watch alive, std::string identifier,
                                TunnelHealthNotice notice) {
    if (!alive) co_return;
    const bool allowed = co_await poster->isAuthorized();
    if (!allowed || !alive) co_return;
    co_await poster->show(
        VPNNotificationContent{std::move(identifier), std::move(notice.title), std::move(notice.body)});
}

}  // namespace

TunnelHealthNotifier::Delivery healthNoticeDelivery(UserNotificationPoster& poster) {
    return [poster = &poster, alive = poster.lifetime()](std::string identifier, TunnelHealthNotice notice) {
        return deliverNotice(poster, alive, std::move(identifier), std::move(notice));
    };
}

}  // namespace qiv
