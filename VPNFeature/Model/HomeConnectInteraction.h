#pragma once

#include "CoreKit/Async/AsyncStream.h"
#include "DomainKit/VPN/ConnectInteraction.h"
#include "VPNFeature/Model/DecisionSlot.h"
#include "VPNFeature/State/VPNPrompt.h"

#include <QtCore/QMetaObject>

#include <memory>
#include <optional>

namespace qiv {

class VPNConnectionModel;

// The VPN model's side of one connect attempt: the use case's stages and
// questions become events on a stream that one consumer, started on the next
// turn of the main thread, applies to the model in order. The interaction
// does not hold the model; the consumer ends with the model. A question of an
// attempt that is no longer the model's current one, or asked after the model
// has gone, is answered no without being shown. Releasing the interaction
// finishes the stream; what is buffered is still delivered.
class HomeConnectInteraction final : public ConnectInteraction {
public:
    HomeConnectInteraction(VPNConnectionModel& model, int attempt);
    ~HomeConnectInteraction() override;
    HomeConnectInteraction(const HomeConnectInteraction&) = delete;
    HomeConnectInteraction& operator=(const HomeConnectInteraction&) = delete;

    // Asks with the authorization guide.
    QCoro::Task<bool> confirmVPNPermissionPrompt(CancelToken token) override;
    void onStage(const ConnectStage& stage) override;

    int attempt() const { return attempt_; }

private:
    struct Event {
        std::optional<ConnectStage> stage;
        std::optional<VPNPrompt> prompt;
        std::shared_ptr<DecisionSlot> slot;
    };

    QCoro::Task<bool> ask(VPNPrompt prompt, CancelToken token);
    static QCoro::Task<void> consume(VPNConnectionModel* model, AsyncStream<Event> events, int attempt,
                                     CancelToken token);

    int attempt_;
    AsyncStream<Event> events_;
    // While the interaction lives: the model's end drops what is buffered,
    // also when the consumer never got to start.
    QMetaObject::Connection modelGone_;
};

}  // namespace qiv
