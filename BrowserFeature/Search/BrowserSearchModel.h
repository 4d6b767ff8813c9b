#pragma once

#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Spawn.h"
#include "DomainKit/Browser/BrowserSearchRepository.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace qiv {

// The own search page of one tab. Main thread only.
//
// Consent is asked for each search and never stored: the three switches start
// off and every prepare() turns them off again. Without `searchConsent`
// nothing is sent, without `networkSuggestions` no suggestions are asked for,
// and a summary is asked for only while `aiEnabled` and `aiConsent` are on.
//
// One search keeps one query across its pages: submit() starts a search for
// the field's text on page 1; showPage() asks another page of the results
// shown, always with their query, so an edited field changes nothing until
// the user searches again.
//
// Every answer is checked after it arrives: one begun before a cancellation,
// for another account than the signed-in one, after a consent was withdrawn
// or (for suggestions) for an older text is dropped without a trace. A
// cancellation is never shown as an error. `repository` and `sleeper` must
// outlive the model.
class BrowserSearchModel : public QObject {
    Q_OBJECT

public:
    // The signed-in account's id, asked afresh each time; none when signed out.
    using AccountID = std::function<std::optional<QString>()>;

    struct State {
        QString input;
        // This query may go to a public search engine through the service.
        bool searchConsent = false;
        // What is typed may be sent for suggestions.
        bool networkSuggestions = false;
        // A summary with sources is wanted.
        bool aiConsent = false;
        std::vector<QString> suggestions;
        std::optional<BrowserSearchResult> result;
        std::optional<QString> error;
        bool loading = false;
        // The page of `result`, 1 to 10.
        int page = 1;
        // Summaries are offered at all.
        bool aiEnabled = false;

        bool operator==(const State&) const = default;
    };

    static constexpr std::chrono::milliseconds suggestionDelay{500};
    static constexpr std::size_t maxSuggestions = 8;
    // Unicode scalar values.
    static constexpr std::size_t maxQueryLength = 512;
    static constexpr int firstPage = 1;
    static constexpr int lastPage = 10;

    BrowserSearchModel(BrowserSearchRepository& repository, AccountID accountID, Sleeper& sleeper,
                       QObject* parent = nullptr);
    ~BrowserSearchModel() override;

    const State& state() const { return state_.get(); }

    // A changed text drops the suggestions and asks again once it rests.
    void setInput(const QString& input);
    // Off cancels the search in flight and removes the result.
    void setSearchConsent(bool on);
    void setNetworkSuggestions(bool on);
    // Off while a search with a summary runs cancels it and removes the result.
    void setAIConsent(bool on);
    void updateAI(bool enabled);

    // A new query from the address field: everything else forgotten, the
    // switches off, nothing sent.
    void prepare(const QString& query);
    // The search button and Return: page 1 of the field's text.
    QCoro::Task<void> submit();
    // The pager: another page of the results shown, with their query.
    QCoro::Task<void> showPage(int page);
    // Cancels the search and the suggestions in flight; the result stays.
    void stop();
    void clear();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> search(QString query, int page);
    QCoro::Task<void> suggest(QString query, Generation::Value generation, Generation::Value suggestionGeneration,
                              QString owner, CancelToken token);
    bool isCurrent(Generation::Value generation, const QString& owner) const;
    void cancelRequests();
    void scheduleSuggestions();
    void finish(Generation::Value generation);
    void applyInput(const QString& input);
    void applySearchConsent(bool on);
    void applyNetworkSuggestions(bool on);
    void applyAIConsent(bool on);
    void applyClear();

    BrowserSearchRepository& repository_;
    AccountID accountID_;
    Sleeper& sleeper_;
    AnnouncedState<State> state_{[this] { Q_EMIT changed(); }};
    // The account the page was prepared for.
    std::optional<QString> owner_;
    Generation generation_;
    Generation suggestionGeneration_;
    bool activeAI_ = false;
    std::optional<CancelSource> request_;
    TaskHandle suggestionTask_;
    // The query of the results shown; every page of them asks for it.
    QString completedQuery_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
