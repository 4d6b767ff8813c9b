#include "SettingsFeature/Messages/MessagesModel.h"

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/DisplayText.h"
#include "DomainKit/DomainError.h"
#include "DomainKit/Operations/OperationsFailure.h"
#include "SettingsFeature/Messages/MessageLink.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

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

}  // namespace

MessagesModel::MessagesModel(SettingsServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), now_(services_.now) {}

MessagesModel::~MessagesModel() = default;

std::vector<OperationsContent> MessagesModel::visibleItems() const {
    std::vector<OperationsContent> kept;
    for (const OperationsContent& item : items_) {
        if (!category_ || item.category == *category_) kept.push_back(item);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const OperationsContent& a, const OperationsContent& b) {
        if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
        return a.id < b.id;  // UTF-8 byte order is scalar order
    });
    return kept;
}

std::optional<OperationsContent> MessagesModel::selected() const {
    if (!selectedId_) return std::nullopt;
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [this](const OperationsContent& item) { return item.id == *selectedId_; });
    if (found == items_.end()) return std::nullopt;
    return *found;
}

int MessagesModel::unreadCount() const {
    return static_cast<int>(
        std::count_if(items_.begin(), items_.end(), [](const OperationsContent& item) { return item.read != true; }));
}

QString MessagesModel::listTime(const OperationsContent& item) const {
    return MessageTime::list(
        date(item),
        now_ ? now_() : std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()),
        zone_);
}

QString MessagesModel::detailTime(const OperationsContent& item) const {
    return MessageTime::detail(date(item), zone_);
}

QString MessagesModel::summary(const OperationsContent& item) {
    // \n \v \f \r (CR LF is two separators, both dropped as empty pieces), NEL, LS, PS.
    static const QRegularExpression separators(QStringLiteral("[\\n\\x{000B}\\f\\r\\x{0085}\\x{2028}\\x{2029}]"));
    const QStringList lines = shownBody(item).split(separators, Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.front();
}

QString MessagesModel::shownTitle(const OperationsContent& item) {
    return QString::fromStdString(displayText::singleLine(item.title));
}

QString MessagesModel::shownBody(const OperationsContent& item) {
    return QString::fromStdString(displayText::withoutDropped(item.body));
}

QCoro::Task<void> MessagesModel::appear() {
    if (state_.kind != LoadState::Kind::Idle) co_return;
    co_await load();
}

QCoro::Task<void> MessagesModel::load() {
    if (state_.kind == LoadState::Kind::Loading) co_return;
    state_ = LoadState::loading();
    Q_EMIT changed();
    const std::uint64_t generation = generation_;
    const auto alive = lifetime_.watch();
    auto useCase = services_.serviceCenter;
    std::exception_ptr failure;
    OperationsContentPage page;
    try {
        page = co_await useCase->load(OperationsContentKind::Notices, std::string());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !isCurrent(generation)) co_return;
    if (failure) {
        state_ = OperationsFailure::isQuiet(failure)
                     ? LoadState::idle()
                     : LoadState::failed(messagesModelText(failure, SettingsStrings::loadFailed()));
    } else {
        items_ = std::move(page.items);
        nextCursor_ = std::move(page.nextCursor);
        if (selectedId_ && !selected()) selectedId_.reset();
        state_ = LoadState::loaded();
    }
    Q_EMIT changed();
}

QCoro::Task<void> MessagesModel::loadMore() {
    if (nextCursor_.empty() || loadingMore_ || state_.kind != LoadState::Kind::Loaded) co_return;
    loadingMore_ = true;
    Q_EMIT changed();
    const std::uint64_t generation = generation_;
    const auto alive = lifetime_.watch();
    auto useCase = services_.serviceCenter;
    std::exception_ptr failure;
    OperationsContentPage page;
    try {
        page = co_await useCase->load(OperationsContentKind::Notices, nextCursor_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    loadingMore_ = false;
    if (isCurrent(generation)) {
        if (failure) {
            if (!OperationsFailure::isQuiet(failure))
                toast_ = messagesModelText(failure, SettingsStrings::loadFailed());
        } else {
            std::set<std::string> known;
            for (const OperationsContent& item : items_) known.insert(item.id);
            for (OperationsContent& item : page.items) {
                if (!known.contains(item.id)) items_.push_back(std::move(item));
            }
            nextCursor_ = std::move(page.nextCursor);
        }
    }
    Q_EMIT changed();
}

QCoro::Task<void> MessagesModel::select(std::string id) {
    if (markingAll_) co_return;
    const std::vector<OperationsContent> visible = visibleItems();
    const auto found =
        std::find_if(visible.begin(), visible.end(), [&id](const OperationsContent& item) { return item.id == id; });
    if (found == visible.end()) co_return;
    selectedId_ = id;
    Q_EMIT changed();
    if (found->read == true) co_return;

    const std::uint64_t generation = generation_;
    const auto alive = lifetime_.watch();
    auto useCase = services_.serviceCenter;
    std::exception_ptr failure;
    OperationsContent marked;
    try {
        marked = co_await useCase->markRead(*found);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !isCurrent(generation)) co_return;
    if (!failure) {
        replaceItem(marked);
        Q_EMIT changed();
        co_return;
    }
    if (OperationsFailure::isQuiet(failure)) co_return;
    if (OperationsFailure::needsReload(failure)) {
        selectedId_.reset();
        toast_ = messagesModelText(failure, SettingsStrings::messageGone());
        Q_EMIT changed();
        co_await load();
        co_return;
    }
    toast_ = SettingsStrings::messageReadFailed();
    Q_EMIT changed();
}

QCoro::Task<void> MessagesModel::markLoadedRead() {
    if (markingAll_ || state_.kind == LoadState::Kind::Loading || loadingMore_) co_return;
    markingAll_ = true;
    Q_EMIT changed();
    const std::uint64_t generation = generation_;
    const auto alive = lifetime_.watch();
    auto useCase = services_.serviceCenter;

    std::vector<OperationsContent> snapshot;
    std::copy_if(items_.begin(), items_.end(), std::back_inserter(snapshot),
                 [](const OperationsContent& item) { return item.read != true; });
    int done = 0;
    int failed = 0;
    for (const OperationsContent& item : snapshot) {
        if (!isCurrent(generation)) co_return;
        std::exception_ptr failure;
        OperationsContent marked;
        try {
            marked = co_await useCase->markRead(item);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive || !isCurrent(generation)) co_return;
        if (failure) {
            ++failed;
        } else {
            replaceItem(marked);
            ++done;
            Q_EMIT changed();
        }
    }
    if (!isCurrent(generation)) co_return;
    markingAll_ = false;
    QString text = QStringLiteral("本页已读 %1 条").arg(done);
    if (failed > 0) text += QStringLiteral("，%1 条未完成，可重试").arg(failed);
    toast_ = text;
    Q_EMIT changed();
}

void MessagesModel::filter(std::optional<OperationsNoticeCategory> category) {
    if (markingAll_) return;
    category_ = category;
    dropHiddenSelection();
    Q_EMIT changed();
}

void MessagesModel::openLink() {
    const std::optional<OperationsContent> item = selected();
    if (!item) return;
    if (const std::optional<MessageLinkAction> action = MessageLink::action(item->link)) perform_(*action);
}

void MessagesModel::reset() {
    ++generation_;
    markingAll_ = false;
    category_.reset();
    toast_.reset();
    items_.clear();
    nextCursor_.clear();
    selectedId_.reset();
    state_ = LoadState::idle();
    Q_EMIT changed();
}

void MessagesModel::consumeToast() {
    if (!toast_) return;
    toast_.reset();
    Q_EMIT changed();
}

void MessagesModel::replaceItem(const OperationsContent& item) {
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [&item](const OperationsContent& each) { return each.id == item.id; });
    if (found != items_.end()) *found = item;
}

void MessagesModel::dropHiddenSelection() {
    if (!selectedId_) return;
    const std::vector<OperationsContent> visible = visibleItems();
    const bool shown = std::any_of(visible.begin(), visible.end(),
                                   [this](const OperationsContent& item) { return item.id == *selectedId_; });
    if (!shown) selectedId_.reset();
}

}  // namespace qiv
