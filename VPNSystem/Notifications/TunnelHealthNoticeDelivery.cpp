#include "VPNSystem/Notifications/TunnelHealthNoticeDelivery.h"

#include <QtCore/QPointer>

namespace qiv {

namespace {

QCoro::Task<void> deliverNotice(QPointer<UserNotificationPoster> poster, std::string identifier,
                                TunnelHealthNotice notice) {
    if (!poster) co_return;
    const bool allowed = co_await poster->isAuthorized();
    if (!allowed || !poster) co_return;
    co_await poster->show(
        VPNNotificationContent{std::move(identifier), std::move(notice.title), std::move(notice.body)});
}

}  // namespace

TunnelHealthNotifier::Delivery healthNoticeDelivery(UserNotificationPoster& poster) {
    return [poster = QPointer<UserNotificationPoster>(&poster)](std::string identifier, TunnelHealthNotice notice) {
        return deliverNotice(poster, std::move(identifier), std::move(notice));
    };
}

}  // namespace qiv
