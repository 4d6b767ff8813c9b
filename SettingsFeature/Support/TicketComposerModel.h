#pragma once

#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "DomainKit/Operations/TicketSubmission.h"
#include "SettingsFeature/Services/SettingsServices.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qiv {

// The ticket composer: a new ticket's title and text, or a message to an
// existing ticket, while it is open; its message keeps one idempotency key
// across every retry. A sent message closes it with a toast and reloads the
// ticket list (through the hooks); a failure keeps it open with its error,
// except one that needs a reload. Never throws. reset() drops it and makes
// the send in flight stale. Main thread; the services must outlive it.
class TicketComposerModel : public QObject {
    Q_OBJECT

public:
    struct Draft {
        std::optional<std::string> ticketId;  // none: a new ticket
        QString title;                        // new tickets only
        QString text;
        std::optional<QString> error;
        bool submitting = false;

        bool appending() const { return ticketId.has_value(); }
        bool operator==(const Draft&) const = default;
    };

    struct State {
        std::optional<Draft> draft;
        bool operator==(const State&) const = default;
    };

    struct Hooks {
        std::function<void(QString)> showToast;
        // The ticket list again, after a send that may have changed it.
        std::function<QCoro::Task<void>()> reloadTickets;
    };

    // The composer's own bound, below the 200 the ticket rule allows.
    static constexpr std::size_t titleMaxLength = SettingsStrings::ticketTitleMaxLength;
    static constexpr std::size_t textMaxLength = 2500;

    explicit TicketComposerModel(SettingsServices services, QObject* parent = nullptr);
    ~TicketComposerModel() override;

    const State& state() const { return state_.get(); }
    const std::optional<Draft>& draft() const { return state_->draft; }
    // The draft's message, for as long as the draft is open or kept after a failure.
    std::shared_ptr<const TicketSubmission> submission() const { return submission_; }

    // Harmless until set.
    void setHooks(Hooks hooks);

    void startNew();
    void startAppend(std::string ticketId);
    void update(std::optional<QString> title, std::optional<QString> text);
    // Not while sending.
    void cancel();
    QCoro::Task<void> submit();
    void reset();

Q_SIGNALS:
    void changed();

private:
    void open(std::optional<std::string> ticketId);
    // Closes the draft with a toast and reloads the list.
    QCoro::Task<void> finish(QString toast);

    AnnouncedState<State> state_;
    std::shared_ptr<TicketSubmission> submission_;
    Generation generation_;
    SettingsServices services_;
    Hooks hooks_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
