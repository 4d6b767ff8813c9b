#pragma once

#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/BoundedText.h"
#include "CoreKit/PagedListLoader.h"
#include "CoreKit/Types.h"
#include "DomainKit/Operations/OperationsContent.h"
#include "DomainKit/Operations/OperationsContentPage.h"
#include "DomainKit/Operations/OperationsNoticeCategory.h"
#include "SettingsFeature/Messages/MessageLinkAction.h"
#include "SettingsFeature/Services/SettingsServices.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimeZone>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// The backend's notices for the messages page: paged in with the server's
// cursor, filtered by category, one selected (and marked read on the server
// when it was unread), all loaded ones marked read in one go, and the
// selected one's link handed to `perform`. Never throws: failures end as the
// load state or a one-shot toast. reset() makes every request in flight
// stale. Main thread; the services must outlive it.
class MessagesModel : public QObject {
    Q_OBJECT

public:
    using LoadState = qiv::LoadState;

    struct State {
        PagedList<OperationsContent> list;
        std::optional<std::string> selectedId;
        std::optional<QString> toast;
        std::optional<OperationsNoticeCategory> category;
        bool markingAll = false;

        bool operator==(const State&) const = default;
    };

    explicit MessagesModel(SettingsServices services, QObject* parent = nullptr);
    ~MessagesModel() override;

    const State& state() const { return state_.get(); }
    const std::vector<OperationsContent>& items() const { return state_->list.items; }
    const std::string& nextCursor() const { return state_->list.cursor; }
    const LoadState& loadState() const { return state_->list.state; }
    bool loadingMore() const { return state_->list.loadingMore; }
    const std::optional<std::string>& selectedId() const { return state_->selectedId; }
    const std::optional<QString>& toast() const { return state_->toast; }
    std::optional<OperationsNoticeCategory> category() const { return state_->category; }
    bool markingAll() const { return state_->markingAll; }

    // Hooks; harmless until the owner installs them.
    void setPerform(std::function<void(const MessageLinkAction&)> perform) { perform_ = std::move(perform); }
    void setTimeZone(QTimeZone zone) { zone_ = std::move(zone); }

    // Derived, recomputed on every read.
    // The filtered notices, newest `updatedAt` first, equal times by ascending id.
    std::vector<OperationsContent> visibleItems() const;
    std::optional<OperationsContent> selected() const;
    // Every loaded notice not known to be read, whatever the filter.
    int unreadCount() const;
    bool hasMore() const { return state_->list.hasMore(); }
    static Date date(const OperationsContent& item) { return item.startsAt.value_or(item.updatedAt); }
    QString listTime(const OperationsContent& item) const;
    QString detailTime(const OperationsContent& item) const;
    // The body's first non-empty line of shownBody, within rowBound.
    static QString summary(const OperationsContent& item);
    // The title on one line and the body with its lines, as they are shown:
    // without the controls that reorder or hide text (displayText), so a
    // title cannot pass off "\u202Etxt.exe" as "exe.txt"; and within their
    // bounds, as the support chat's answers are, so that a huge notice cannot
    // stall the thread that lays it out. The bounds hold what one layout
    // costs too: a pictograph costs hundreds of letters. A cut one ends with
    // SettingsStrings::messageTitleCut() or messageBodyCut().
    static constexpr TextBound titleBound{.characters = 200, .units = 400, .pictographs = 100};
    static constexpr TextBound bodyBound{.characters = 6000, .units = 12000, .pictographs = 400};
    static QString shownTitle(const OperationsContent& item);
    static QString shownBody(const OperationsContent& item);
    // What a list row keeps of its title and summary: more than one line of
    // the widest list shows, of its narrowest characters; a cut one ends in "…".
    static constexpr TextBound rowBound{.characters = 240, .units = 480, .pictographs = 48};
    static QString rowTitle(const OperationsContent& item);

    QCoro::Task<void> appear();
    QCoro::Task<void> load();
    QCoro::Task<void> loadMore();
    QCoro::Task<void> select(std::string id);
    QCoro::Task<void> markLoadedRead();
    void filter(std::optional<OperationsNoticeCategory> category);
    void openLink();
    void reset();
    void consumeToast();

Q_SIGNALS:
    void changed();

private:
    using Loader = PagedListLoader<State, OperationsContentPage>;

    Loader::Rules loaderRules();
    void replaceItem(const OperationsContent& item);

    AnnouncedState<State> state_;
    Generation generation_;
    SettingsServices services_;
    Loader loader_;
    std::function<void(const MessageLinkAction&)> perform_ = [](const MessageLinkAction&) {};
    QTimeZone zone_ = QTimeZone::systemTimeZone();
    LifetimeGuard lifetime_;
};

}  // namespace qiv
