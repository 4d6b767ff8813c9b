#pragma once

#include "VPNSystem/Notifications/UserNotificationPoster.h"
#include "VPNKit/Health/TunnelHealthNotifier.h"

namespace qiv {

// Shows the tunnel's health notices through the application's poster: the
// delivery a TunnelHealthNotifier is built with, and what the application
// runs for a notice the tunnel program hands over. Without a notification
// server the notice is dropped quietly (there is no permission to ask for);
// a server that refuses it fails the delivery, which the notifier logs. A
// poster gone meanwhile drops the notice.
TunnelHealthNotifier::Delivery healthNoticeDelivery(UserNotificationPoster& poster);

}  // namespace qiv
