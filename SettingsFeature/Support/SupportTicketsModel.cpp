#include "SettingsFeature/Support/SupportTicketsModel.h"

#include "CoreKit/DisplayText.h"
#include "DomainKit/Operations/SupportTicketUseCase.h"
#include "SettingsFeature/Support/SupportListPaging.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string_view>

namespace qiv {
namespace {

bool supportTicketsHolds(const std::vector<OperationsTicket>& items, const std::string& id) {
    return std::any_of(items.begin(), items.end(), [&id](const OperationsTicket& ticket) { return ticket.id == id; });
}

// A page with each message's text cut to what shownMessage reads of it: a
// peer's megabytes would otherwise be copied with the state at every change.
QCoro::Task<OperationsTicketPage> supportTicketsPage(std::shared_ptr<const SupportTicketUseCase> useCase,
                                                     std::string cursor) {
    OperationsTicketPage page = co_await useCase->list(std::move(cursor));
    for (OperationsTicket& ticket : page.items) {
        for (OperationsTicketMessage& message : ticket.messages) {
            const std::string_view kept = boundedTextSource(message.text, SupportTicketsModel::messageBound);
            if (kept.size() < message.text.size()) message.text = std::string(kept);
        }
    }
    co_return page;
}

}  // namespace

SupportTicketsModel::SupportTicketsModel(SettingsServices services, QObject* parent)
    : QObject(parent),
      state_([this] { Q_EMIT changed(); }),
      services_(std::move(services)),
      loader_(state_, &State::list, generation_, loaderRules()) {}

SupportTicketsModel::~SupportTicketsModel() = default;

SupportTicketsModel::Loader::Rules SupportTicketsModel::loaderRules() {
    auto rules = SupportListPaging::rules<Loader::Rules>(
        [useCase = services_.tickets](std::string cursor) { return supportTicketsPage(useCase, std::move(cursor)); },
        SettingsStrings::loadFailed(), [this](QString text) { showToast_(std::move(text)); });
    rules.firstLoadedIn = [](State& s) {
        if (s.openId && !supportTicketsHolds(s.list.items, *s.openId)) s.openId.reset();
    };
    return rules;
}

std::optional<OperationsTicket> SupportTicketsModel::current() const {
    if (!openId()) return std::nullopt;
    const auto found = std::find_if(items().begin(), items().end(),
                                    [this](const OperationsTicket& ticket) { return ticket.id == *openId(); });
    if (found == items().end()) return std::nullopt;
    return *found;
}

QString SupportTicketsModel::statusText(const std::string& status) {
    if (status == "resolved") return SettingsStrings::ticketStatusResolved();
    if (status == "pending") return SettingsStrings::ticketStatusPending();
    return SettingsStrings::ticketStatusOpen();
}

QString SupportTicketsModel::shownTitle(const OperationsTicket& ticket) {
    return boundedText(ticket.title, &displayText::singleLine, titleBound, QStringLiteral("…"));
}

QString SupportTicketsModel::shownMessage(const OperationsTicketMessage& message) {
    return boundedText(message.text, &displayText::withoutDropped, messageBound,
                       SettingsStrings::ticketMessageCut());
}

QCoro::Task<void> SupportTicketsModel::load(bool more) {
    if (more) {
        co_await loader_.loadMore();
    } else {
        co_await loader_.loadFirst();
    }
}

void SupportTicketsModel::open(const std::string& id) {
    if (!supportTicketsHolds(items(), id)) return;
    state_.mutate([&](State& s) { s.openId = id; });
}

void SupportTicketsModel::close() {
    state_.mutate([](State& s) { s.openId.reset(); });
}

void SupportTicketsModel::reset() {
    generation_.advance();
    state_.mutate([](State& s) {
        PagedList list = std::move(s.list);
        list.restart();
        s = State{.list = std::move(list)};
    });
}

}  // namespace qiv
