#include "VPNKit/Health/TunnelHealthNotifier.h"

#include "CoreKit/Log.h"

namespace qiv {

TunnelHealthNotifier::TunnelHealthNotifier(bool isEnabled, EventSink sink)
    : isEnabled_(isEnabled), sink_(std::move(sink)) {}

std::string TunnelHealthNotifier::identifier(TunnelHealthVerdict verdict) {
    return identifierPrefix + std::string(toWire(verdict));
}

void TunnelHealthNotifier::notifyIfNeeded(TunnelHealthVerdict verdict) const {
    if (!isEnabled_ || !sink_) return;
    const auto notice = TunnelHealthVerdicts::notice(verdict);
    if (!notice) return;
    try {
        sink_(identifier(verdict), *notice);
    } catch (const std::exception& error) {
        qCCritical(Log::tunnel()).noquote()
            << QString::fromStdString(std::string("发送连接失效通知失败：") + error.what());
    }
}

}  // namespace qiv
