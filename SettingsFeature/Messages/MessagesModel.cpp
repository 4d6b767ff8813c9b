#include "SettingsFeature/Messages/MessagesModel.h"

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/BoundedText.h"
#include "CoreKit/DisplayText.h"
#include "DomainKit/DomainError.h"
#include "DomainKit/Operations/OperationsFailure.h"
#include "SettingsFeature/Messages/MessageLink.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iterator>
#include <set>

namespace qiv {
namespace {

QString messagesModelText(const std::exception_ptr& error, const QString& fallback) {
    return QString::fromStdString(OperationsFailure::message(error, fallback.toStdString()));
}

// The server's text, or none for a quiet failure.
std::optional<QString> messagesModelFailure(const std::exception_ptr& error) {
    if (OperationsFailure::isQuiet(error)) return std::nullopt;
    return messagesModelText(error, SettingsStrings::loadFailed());
}

std::vector<OperationsContent> messagesModelVisible(const MessagesModel::State& state) {
    std::vector<OperationsContent> kept;
    for (const OperationsContent& item : state.list.items) {
        if (!state.category || item.category == *state.category) kept.push_back(item);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const OperationsContent& a, const OperationsContent& b) {
        if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
        return a.id < b.id;  // UTF-8 byte order is scalar order
    });
    return kept;
}

// A shown text cut to what a list row can use of it.
QString messagesModelRowText(const QString& shown) {
    return boundedText(shown, MessagesModel::rowBound, QStringLiteral("…"));
}

bool messagesModelHolds(const std::vector<OperationsContent>& items, const std::string& id) {
    return std::any_of(items.begin(), items.end(), [&id](const OperationsContent& item) { return item.id == id; });
}

}  // namespace

MessagesModel::MessagesModel(SettingsServices services, QObject* parent)
    : QObject(parent),
      state_([this] { Q_EMIT changed(); }),
      services_(std::move(services)),
      loader_(state_, &State::list, generation_, loaderRules()) {}

MessagesModel::~MessagesModel() = default;

MessagesModel::Loader::Rules MessagesModel::loaderRules() {
    Loader::Rules rules;
    rules.fetch = [useCase = services_.serviceCenter](std::string cursor) {
        return useCase->load(OperationsContentKind::Notices, std::move(cursor));
    };
    rules.firstFailed = &messagesModelFailure;
    rules.moreFailed = &messagesModelFailure;
    // Not a failure: the next appear() loads again.
    rules.quietKeepsState = false;
    rules.firstLoadedIn = [](State& s) {
        if (s.selectedId && !messagesModelHolds(s.list.items, *s.selectedId)) s.selectedId.reset();
    };
    rules.moreFailedIn = [](State& s, QString text) { s.toast = std::move(text); };
    return rules;
}

std::vector<OperationsContent> MessagesModel::visibleItems() const {
    return messagesModelVisible(state_.get());
}

std::optional<OperationsContent> MessagesModel::selected() const {
    if (!selectedId()) return std::nullopt;
    const auto found = std::find_if(items().begin(), items().end(),
                                    [this](const OperationsContent& item) { return item.id == *selectedId(); });
    if (found == items().end()) return std::nullopt;
    return *found;
}

int MessagesModel::unreadCount() const {
    return static_cast<int>(
        std::count_if(items().begin(), items().end(), [](const OperationsContent& item) { return item.read != true; }));
}

QString MessagesModel::listTime(const OperationsContent& item) const {
    return MessageTime::list(date(item), services_.clock->now(), zone_);
}

QString MessagesModel::detailTime(const OperationsContent& item) const {
    return MessageTime::detail(date(item), zone_);
}

QString MessagesModel::summary(const OperationsContent& item) {
    // \n \v \f \r (CR LF is two separators, both dropped as empty pieces), NEL, LS, PS.
    const auto separator = [](QChar c) {
        switch (c.unicode()) {
            case u'\n':
            case u'\v':
            case u'\f':
            case u'\r':
            case u'\u0085':
            case u'\u2028':
            case u'\u2029': return true;
            default: return false;
        }
    };
    const QString body = shownBody(item);
    const QChar* const end = body.constEnd();
    const QChar* start = std::find_if_not(body.constBegin(), end, separator);
    const QChar* stop = std::find_if(start, end, separator);
    return messagesModelRowText(QString(start, stop - start));
}

QString MessagesModel::rowTitle(const OperationsContent& item) {
    return messagesModelRowText(shownTitle(item));
}

QString MessagesModel::shownTitle(const OperationsContent& item) {
    return boundedText(item.title, &displayText::singleLine, titleBound, SettingsStrings::messageTitleCut());
}

QString MessagesModel::shownBody(const OperationsContent& item) {
    return boundedText(item.body, &displayText::withoutDropped, bodyBound, SettingsStrings::messageBodyCut());
}

QCoro::Task<void> MessagesModel::appear() {
    if (loadState().kind() != LoadState::Kind::Idle) co_return;
    co_await load();
}

QCoro::Task<void> MessagesModel::load() {
    co_await loader_.loadFirst();
}

QCoro::Task<void> MessagesModel::loadMore() {
    co_await loader_.loadMore();
}

QCoro::Task<void> MessagesModel::select(std::string id) {
    if (markingAll()) co_return;
    const std::vector<OperationsContent> visible = visibleItems();
    const auto found =
        std::find_if(visible.begin(), visible.end(), [&id](const OperationsContent& item) { return item.id == id; });
    if (found == visible.end()) co_return;
    state_.mutate([&](State& s) { s.selectedId = id; });
    if (found->read == true) co_return;

    const Generation::Value generation = generation_.current();
    const auto alive = lifetime_.watch();
    auto useCase = services_.serviceCenter;
    std::exception_ptr failure;
    OperationsContent marked;
    try {
        marked = co_await useCase->markRead(*found);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !generation_.isCurrent(generation)) co_return;
    if (!failure) {
        replaceItem(marked);
        co_return;
    }
    if (OperationsFailure::isQuiet(failure)) co_return;
    if (OperationsFailure::needsReload(failure)) {
        state_.mutate([&](State& s) {
            s.selectedId.reset();
            s.toast = messagesModelText(failure, SettingsStrings::messageGone());
        });
        co_await load();
        co_return;
    }
    state_.mutate([](State& s) { s.toast = SettingsStrings::messageReadFailed(); });
}

QCoro::Task<void> MessagesModel::markLoadedRead() {
    if (markingAll() || loadState().kind() == LoadState::Kind::Loading || loadingMore()) co_return;
    state_.mutate([](State& s) { s.markingAll = true; });
    const Generation::Value generation = generation_.current();
    const auto alive = lifetime_.watch();
    auto useCase = services_.serviceCenter;

    std::vector<OperationsContent> snapshot;
    std::copy_if(items().begin(), items().end(), std::back_inserter(snapshot),
                 [](const OperationsContent& item) { return item.read != true; });
    int done = 0;
    int failed = 0;
    for (const OperationsContent& item : snapshot) {
        if (!generation_.isCurrent(generation)) co_return;
        std::exception_ptr failure;
        OperationsContent marked;
        try {
            marked = co_await useCase->markRead(item);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive || !generation_.isCurrent(generation)) co_return;
        if (failure) {
            ++failed;
        } else {
            replaceItem(marked);
            ++done;
        }
    }
    if (!generation_.isCurrent(generation)) co_return;
    QString text = QStringLiteral("本页已读 %1 条").arg(done);
    if (failed > 0) text += QStringLiteral("，%1 条未完成，可重试").arg(failed);
    state_.mutate([&](State& s) {
        s.markingAll = false;
        s.toast = text;
    });
}

void MessagesModel::filter(std::optional<OperationsNoticeCategory> category) {
    if (markingAll()) return;
    state_.mutate([&](State& s) {
        s.category = category;
        // A selection the filter hides goes.
        if (s.selectedId && !messagesModelHolds(messagesModelVisible(s), *s.selectedId)) s.selectedId.reset();
    });
}

void MessagesModel::openLink() {
    const std::optional<OperationsContent> item = selected();
    if (!item) return;
    if (const std::optional<MessageLinkAction> action = MessageLink::action(item->link)) perform_(*action);
}

void MessagesModel::reset() {
    generation_.advance();
    state_.mutate([](State& s) {
        PagedList list = std::move(s.list);
        list.restart();
        s = State{.list = std::move(list)};
    });
}

void MessagesModel::consumeToast() {
    state_.mutate([](State& s) { s.toast.reset(); });
}

void MessagesModel::replaceItem(const OperationsContent& item) {
    // Every loaded copy: a page may repeat an id, and a copy left unread after
    // the server confirmed the mark would keep the badge up for good and send
    // a needless mark each time it is chosen.
    state_.mutate([&](State& s) {
        for (OperationsContent& each : s.list.items)
            if (each.id == item.id) each = item;
    });
}

}  // namespace qiv
