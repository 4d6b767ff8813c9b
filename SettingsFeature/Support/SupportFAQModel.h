#pragma once

#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/BoundedText.h"
#include "CoreKit/PagedListLoader.h"
#include "DomainKit/Operations/OperationsContent.h"
#include "DomainKit/Operations/OperationsContentPage.h"
#include "SettingsFeature/Services/SettingsServices.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// The support centre's FAQ: paged in with the server's cursor, a preview of
// the first entries until "show all", a local search over titles and
// answers, and one entry open at a time. Of an entry's title and answer it
// keeps what a row shows of them (boundedTextSource of titleBound and
// answerBound), so the search and every change cost the same whatever their
// length. Never throws: a failed first page
// ends as the load state, a failed further page as a toast through
// `setShowToast`. reset() makes every load in flight stale. Main thread; the
// services must outlive it.
class SupportFAQModel : public QObject {
    Q_OBJECT

public:
    struct State {
        PagedList<OperationsContent> list;
        QString query;
        bool showsAll = false;
        std::optional<std::string> expanded;

        bool operator==(const State&) const = default;
    };

    static constexpr std::size_t previewCount = 5;
    static constexpr std::size_t suggestionCount = 4;
    static constexpr TextBound titleBound = nameBound;
    static constexpr TextBound answerBound = conversationMessageBound;

    explicit SupportFAQModel(SettingsServices services, QObject* parent = nullptr);
    ~SupportFAQModel() override;

    const State& state() const { return state_.get(); }
    const std::vector<OperationsContent>& items() const { return state_->list.items; }
    const std::string& cursor() const { return state_->list.cursor; }
    const LoadState& loadState() const { return state_->list.state; }
    const QString& query() const { return state_->query; }
    bool showsAll() const { return state_->showsAll; }
    const std::optional<std::string>& expanded() const { return state_->expanded; }

    // Where a failed further page's text goes; nowhere until set.
    void setShowToast(std::function<void(QString)> showToast) { showToast_ = std::move(showToast); }

    // Derived, recomputed on every read.
    bool isSearching() const;
    std::vector<OperationsContent> filtered() const;
    std::vector<OperationsContent> visible() const;
    bool canShowAll() const;
    bool canLoadMore() const;
    std::vector<OperationsContent> suggestions() const;

    QCoro::Task<void> load();
    QCoro::Task<void> loadMore();
    void setQuery(QString query);
    void toggleShowAll();
    void toggle(const std::string& id);
    // Forgets everything loaded, the search and the open entry.
    void reset();

Q_SIGNALS:
    void changed();

private:
    using Loader = PagedListLoader<State, OperationsContentPage>;

    Loader::Rules loaderRules();

    AnnouncedState<State> state_;
    Generation generation_;
    SettingsServices services_;
    std::function<void(QString)> showToast_ = [](QString) {};
    Loader loader_;
};

}  // namespace qiv
