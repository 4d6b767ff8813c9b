#pragma once

#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/BoundedText.h"
#include "CoreKit/PagedListLoader.h"
#include "DomainKit/Operations/OperationsTicket.h"
#include "DomainKit/Operations/OperationsTicketPage.h"
#include "SettingsFeature/Services/SettingsServices.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// The user's support tickets: paged in with the server's cursor, and the one
// whose conversation is open. Of a message's text it keeps what shownMessage
// reads (boundedTextSource), so a page costs the same whatever its messages' length. A first page without the open ticket closes
// it. Never throws: a failed first page ends as the load state, a failed
// further page as a toast through `setShowToast`. reset() makes every load
// in flight stale. Main thread; the services must outlive it.
class SupportTicketsModel : public QObject {
    Q_OBJECT

public:
    struct State {
        PagedList<OperationsTicket> list;
        // The ticket whose conversation is open; always one of the list.
        std::optional<std::string> openId;

        bool operator==(const State&) const = default;
    };

    explicit SupportTicketsModel(SettingsServices services, QObject* parent = nullptr);
    ~SupportTicketsModel() override;

    const State& state() const { return state_.get(); }
    const std::vector<OperationsTicket>& items() const { return state_->list.items; }
    const std::string& cursor() const { return state_->list.cursor; }
    const LoadState& loadState() const { return state_->list.state; }
    const std::optional<std::string>& openId() const { return state_->openId; }
    // The open ticket.
    std::optional<OperationsTicket> current() const;

    // A status word's label: only the exact word "resolved" reads as solved.
    static QString statusText(const std::string& status);
    // A ticket's title and a message of its conversation as they are shown:
    // without the controls that reorder or hide text, the title on one line;
    // a message bounded as the chat's answers are (SettingsStrings::
    // ticketMessageCut() ends a cut one), the title as the longest one the
    // composer sends, so neither can stall the thread that lays it out.
    static constexpr TextBound titleBound{.characters = 100, .units = 200, .pictographs = 24};
    static constexpr TextBound messageBound = conversationMessageBound;
    static QString shownTitle(const OperationsTicket& ticket);
    static QString shownMessage(const OperationsTicketMessage& message);

    // Where a failed further page's text goes; nowhere until set.
    void setShowToast(std::function<void(QString)> showToast) { showToast_ = std::move(showToast); }

    // The first page again, or (`more`) the next one appended.
    QCoro::Task<void> load(bool more);
    // Only a listed ticket opens.
    void open(const std::string& id);
    void close();
    // Forgets every ticket and the open one.
    void reset();

Q_SIGNALS:
    void changed();

private:
    using Loader = PagedListLoader<State, OperationsTicketPage>;

    Loader::Rules loaderRules();

    AnnouncedState<State> state_;
    Generation generation_;
    SettingsServices services_;
    std::function<void(QString)> showToast_ = [](QString) {};
    Loader loader_;
};

}  // namespace qiv
