#include "SettingsFeature/Support/TicketComposerModel.h"

#include "DomainKit/DomainError.h"
#include "DomainKit/Operations/OperationsFailure.h"
#include "DomainKit/Operations/OperationsPolicy.h"

#include <exception>

namespace qiv {
namespace {

bool ticketComposerKeyReused(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DomainError& domain) {
        return domain.kind() == DomainError::Kind::Business &&
               domain.serverCode() == OperationsFailure::idempotencyKeyReusedCode;
    } catch (...) {
        return false;
    }
}

}  // namespace

TicketComposerModel::TicketComposerModel(SettingsServices services, QObject* parent)
    : QObject(parent), state_([this] { Q_EMIT changed(); }), services_(std::move(services)) {
    setHooks({});
}

TicketComposerModel::~TicketComposerModel() = default;

void TicketComposerModel::setHooks(Hooks hooks) {
    hooks_ = std::move(hooks);
    if (!hooks_.showToast) hooks_.showToast = [](QString) {};
    if (!hooks_.reloadTickets) hooks_.reloadTickets = []() -> QCoro::Task<void> { co_return; };
}

void TicketComposerModel::open(std::optional<std::string> ticketId) {
    submission_ = std::make_shared<TicketSubmission>(ticketId);
    state_.mutate([&](State& s) { s.draft = Draft{.ticketId = std::move(ticketId)}; });
}

void TicketComposerModel::startNew() {
    open(std::nullopt);
}

void TicketComposerModel::startAppend(std::string ticketId) {
    open(std::move(ticketId));
}

void TicketComposerModel::update(std::optional<QString> title, std::optional<QString> text) {
    if (!draft()) return;
    state_.mutate([&](State& s) {
        if (title) s.draft->title = QString::fromStdString(OperationsPolicy::clip(title->toStdString(), titleMaxLength));
        if (text) s.draft->text = QString::fromStdString(OperationsPolicy::clip(text->toStdString(), textMaxLength));
        s.draft->error.reset();
    });
}

void TicketComposerModel::cancel() {
    if (!draft() || draft()->submitting) return;
    submission_.reset();
    state_.mutate([](State& s) { s.draft.reset(); });
}

QCoro::Task<void> TicketComposerModel::submit() {
    if (!draft() || draft()->submitting) co_return;
    const bool appending = draft()->appending();
    const std::optional<std::string> title =
        appending ? std::nullopt : std::optional<std::string>(draft()->title.toStdString());
    const std::string text = draft()->text.toStdString();
    if (const auto problem = OperationsPolicy::ticketProblem(title, text, appending)) {
        state_.mutate([&](State& s) { s.draft->error = QString::fromStdString(*problem); });
        co_return;
    }
    if (!submission_) submission_ = std::make_shared<TicketSubmission>(draft()->ticketId);
    auto submission = submission_;
    state_.mutate([](State& s) {
        s.draft->submitting = true;
        s.draft->error.reset();
    });

    const Generation::Value generation = generation_.current();
    const auto alive = lifetime_.watch();
    auto useCase = services_.tickets;
    std::exception_ptr failure;
    try {
        static_cast<void>(co_await useCase->submit(submission, title, text));
    } catch (...) {
        failure = std::current_exception();
    }
    // An account change in between dropped the draft; nothing of the old
    // account's answer reaches the new one.
    if (!alive || !generation_.isCurrent(generation) || !draft()) co_return;
    if (!failure) {
        co_await finish(SettingsStrings::ticketSubmitted());
        co_return;
    }
    const QString message = QString::fromStdString(
        OperationsFailure::message(failure, SettingsStrings::ticketSubmitFailed().toStdString()));
    if (OperationsFailure::needsReload(failure)) {
        co_await finish(message);
        co_return;
    }
    state_.mutate([&](State& s) {
        s.draft->submitting = false;
        s.draft->error = message;
    });
    if (ticketComposerKeyReused(failure)) {
        const auto reload = hooks_.reloadTickets;
        co_await reload();
    }
}

QCoro::Task<void> TicketComposerModel::finish(QString toast) {
    submission_.reset();
    state_.mutate([](State& s) { s.draft.reset(); });
    hooks_.showToast(std::move(toast));
    const auto reload = hooks_.reloadTickets;
    co_await reload();
}

void TicketComposerModel::reset() {
    generation_.advance();
    submission_.reset();
    state_.mutate([](State& s) { s.draft.reset(); });
}

}  // namespace qiv
