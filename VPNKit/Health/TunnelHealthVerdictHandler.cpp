#include "VPNKit/Health/TunnelHealthVerdictHandler.h"

#include "CoreKit/Log.h"

namespace qiv {

TunnelHealthVerdictHandler::TunnelHealthVerdictHandler(TunnelDisconnectMarkerStore& markerStore,
                                                       TunnelHealthNotifier notifier, std::function<Date()> now)
    : TunnelHealthVerdictHandler([&markerStore](const TunnelDisconnectMarker& marker) { markerStore.save(marker); },
                                 std::move(notifier), std::move(now)) {}

TunnelHealthVerdictHandler::TunnelHealthVerdictHandler(MarkerWriter writeMarker, TunnelHealthNotifier notifier,
                                                       std::function<Date()> now)
    : writeMarker_(std::move(writeMarker)), notifier_(std::move(notifier)), now_(std::move(now)) {}

void TunnelHealthVerdictHandler::handle(TunnelHealthVerdict verdict, const SharedTunnelConfig& runningConfig,
                                        const std::function<void(const TunnelSystemError&)>& cancelTunnel) const {
    const Date now = now_();
    try {
        writeMarker_(TunnelDisconnectMarker::make(markerKind(verdict), runningConfig, now));
    } catch (const std::exception& error) {
        qCCritical(Log::tunnel()).noquote() << QString::fromStdString(std::string("写入断开标记失败：") + error.what());
    }
    cancelTunnel(TunnelHealthVerdicts::providerError(verdict));
    notifier_.notifyIfNeeded(verdict);
}

}  // namespace qiv
