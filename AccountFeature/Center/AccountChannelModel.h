#pragma once

#include "AccountFeature/Session/AccountSession.h"
#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/Async/Spawn.h"
#include "DomainKit/Account/ChannelRequestScope.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// The channel card of the profile page: the code bound to the account, or
// the field and the bind while none is. Its fields belong to one owner (the
// signed-in uid, the session's authentication generation and the stored
// session's request scope) while the card is on screen; every change of
// owner empties them and cancels the card's requests, and a read or bind
// applies its answer only while its owner and its generation are still the
// newest. Main thread; `changed` on a real change only.
class AccountChannelModel final : public QObject {
    Q_OBJECT

public:
    struct State {
        QString input;
        // One line of feedback; empty shows nothing.
        QString message;
        // The bound code as last read or bound; empty: none bound or not known.
        QString code;
        bool busy = false;  // a bind runs
        bool loading = false;
        bool operator==(const State&) const = default;
    };

    explicit AccountChannelModel(AccountSession& session, QObject* parent = nullptr);
    ~AccountChannelModel() override;

    const State& state() const { return state_.get(); }
    // The services offer a channel read.
    bool available() const;
    bool canBind() const;

    // The field; no error to clear.
    void setInput(const QString& text);
    QCoro::Task<void> pageAppeared();
    void pageDisappeared();
    QCoro::Task<void> load();
    QCoro::Task<void> bind();

Q_SIGNALS:
    void changed();

private:
    // Who the fields belong to.
    struct Owner {
        std::string uid;
        std::int64_t generation = 0;
        ChannelRequestScope requestScope;
        bool operator==(const Owner&) const = default;
    };
    enum class Request {
        Read,
        Bind,
    };

    void sessionChanged();
    std::optional<Owner> liveOwner() const;
    void replaceOwner(std::optional<Owner> owner);
    bool synchronizeOwner(bool reload);
    bool isCurrent(const Owner& owner, Generation::Value generation) const;
    void reloadLater();
    QCoro::Task<void> run(Request kind, Owner owner, Generation::Value generation, QString code);

    AccountSession& session_;
    AnnouncedState<State> state_;
    std::optional<Owner> owner_;
    // The newest read or bind; a change of owner advances it.
    Generation generation_;
    bool visible_ = false;
    TaskHandle readTask_;
    TaskHandle writeTask_;
};

}  // namespace qiv
