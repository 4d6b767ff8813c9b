#include "VPNSystem/Notifications/TunnelHealthNoticeRelay.h"

#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Log.h"
#include "QivTunnel/Client/TunnelServiceClient.h"
#include "QivTunnel/Protocol/TunnelServerMessage.h"

namespace qiv {
namespace {

QCoro::Task<void> deliver(TunnelHealthNotifier::Delivery delivery, std::string identifier, TunnelHealthNotice notice) {
    try {
        co_await delivery(std::move(identifier), std::move(notice));
    } catch (const CancelledError&) {
        throw;
    } catch (const std::exception& error) {
        qCCritical(Log::vpn()).noquote() << QStringLiteral("发送连接失效通知失败：%1").arg(QString::fromUtf8(error.what()));
    }
}

}  // namespace

TunnelHealthNoticeRelay::TunnelHealthNoticeRelay(TunnelServiceClient& client, TunnelHealthNotifier::Delivery delivery,
                                                 QObject* parent)
    : QObject(parent), client_(client), delivery_(std::move(delivery)) {
    connect(&client_, &TunnelServiceClient::noticeReceived, this, &TunnelHealthNoticeRelay::relay);
}

QCoro::Task<void> TunnelHealthNoticeRelay::start() {
    co_await client_.subscribe();
}

void TunnelHealthNoticeRelay::relay(const TunnelNoticeEvent& event) {
    (void)spawn([delivery = delivery_, identifier = event.notice, notice = TunnelHealthNotice{event.title, event.body}] {
        return deliver(delivery, identifier, notice);
    });
}

}  // namespace qiv
