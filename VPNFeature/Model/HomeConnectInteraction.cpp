#include "VPNFeature/Model/HomeConnectInteraction.h"

#include "CoreKit/Async/Spawn.h"
#include "VPNFeature/Model/VPNConnectionModel.h"

namespace qiv {

HomeConnectInteraction::HomeConnectInteraction(VPNConnectionModel& model, int attempt)
    : attempt_(attempt), events_(AsyncStream<Event>::Buffering::unbounded()) {
    // The model is the task's context: its destruction cancels the consumer.
    spawn([model = &model, events = events_, attempt](CancelToken token) {
        return consume(model, events, attempt, std::move(token));
    }, &model);
    modelGone_ = QObject::connect(&model, &QObject::destroyed, [events = events_] { events.cancel(); });
}

HomeConnectInteraction::~HomeConnectInteraction() {
    QObject::disconnect(modelGone_);
    events_.finish();
}

QCoro::Task<bool> HomeConnectInteraction::confirmVPNPermissionPrompt(CancelToken token) {
    return ask(VPNPrompt::authorizationGuide(), std::move(token));
}

void HomeConnectInteraction::onStage(const ConnectStage& stage) {
    (void)events_.yield(Event{stage, std::nullopt, nullptr});
}

QCoro::Task<bool> HomeConnectInteraction::ask(VPNPrompt prompt, CancelToken token) {
    auto slot = std::make_shared<DecisionSlot>();
    // Taken before the slot goes into the event: from here on only the event
    // (and whoever takes it from there) holds the slot, so a slot dropped
    // unanswered answers no.
    auto answer = slot->wait(std::move(token));
    if (!events_.yield(Event{std::nullopt, std::move(prompt), std::move(slot)})) co_return false;
    co_return co_await answer;
}

QCoro::Task<void> HomeConnectInteraction::consume(VPNConnectionModel* model, AsyncStream<Event> events, int attempt,
                                                  CancelToken token) {
    const auto alive = model->lifetime_.watch();
    for (;;) {
        std::optional<Event> event;
        try {
            event = co_await events.next(token);
        } catch (const CancelledError&) {
            // The model is gone: what is buffered is dropped, and its questions answer no.
            events.cancel();
            throw;
        }
        if (!event) co_return;
        if (!alive) {
            if (event->slot) event->slot->resolve(false);
            events.cancel();
            co_return;
        }
        if (event->stage) {
            model->handle(*event->stage, attempt);
        } else if (event->prompt && event->slot) {
            model->receiveQuestion(std::move(*event->prompt), std::move(event->slot), attempt);
        }
    }
}

}  // namespace qiv
