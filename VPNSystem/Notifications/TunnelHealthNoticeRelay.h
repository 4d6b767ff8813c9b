#pragma once

#include "VPNKit/Health/TunnelHealthNotifier.h"

#include <QtCore/QObject>

#include <QCoro/QCoroTask>

namespace qiv {

class TunnelServiceClient;
struct TunnelNoticeEvent;

// Hands the health notices that the tunnel program sends on its event stream
// to the application's delivery (healthNoticeDelivery over the poster): the
// program decides that a verdict deserves a notice, the application whether
// the user lets it show. Notices flow only to a subscribed client, which
// start() asks for. A delivery that fails is logged. Lives on the client's
// thread; the client must outlive it.
class TunnelHealthNoticeRelay final : public QObject {
public:
    TunnelHealthNoticeRelay(TunnelServiceClient& client, TunnelHealthNotifier::Delivery delivery,
                            QObject* parent = nullptr);

    // Throws TunnelClientError when the program cannot be reached; the client
    // subscribes again by itself after a break.
    QCoro::Task<void> start();

private:
    void relay(const TunnelNoticeEvent& event);

    TunnelServiceClient& client_;
    TunnelHealthNotifier::Delivery delivery_;
};

}  // namespace qiv
