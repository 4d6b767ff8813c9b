#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Spawn.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <optional>

namespace qiv {

class BrowserNotices;

// The short notice capsule at the bottom centre of the page it lies over: the
// notice on one line, cut in the middle when long, and its action button
// when it has one. It shows only the notices posted while its page is on
// screen; one posted while the page was hidden or not yet built is not shown
// later. Each notice (by id) is cleared through the notices 3 s after it was
// shown, or 6 s with an action, on the injected sleeper, or as soon as the
// page leaves the screen; a new notice restarts the wait, and the notices
// clear only the one the wait was for. The action button clears the notice
// and runs the action, both through the notices. Hidden while there is no
// notice. Places itself in its parent; the notices and sleeper must outlive
// it, except that the notices may go first while its page is being hidden.
class NoticeToast : public QWidget {
    Q_OBJECT

public:
    static constexpr Nanoseconds plainDuration{3'000'000'000};
    static constexpr Nanoseconds actionDuration{6'000'000'000};
    static constexpr double capsuleMaximumWidth = 520;
    static constexpr double capsuleHeight = 34;
    static constexpr double bottomGap = 24;

    NoticeToast(BrowserNotices& notices, Sleeper& sleeper, QWidget* parent);
    ~NoticeToast() override;

    // Null without an action.
    QAbstractButton* actionButton() const { return action_; }
    // The text as drawn, after any cut.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void place();

    BrowserNotices& notices_;
    Sleeper& sleeper_;
    // The page may be hidden while its window goes down after the session.
    QPointer<BrowserNotices> noticesAlive_;
    QAbstractButton* action_ = nullptr;
    std::optional<int> shownID_;
    TaskHandle expiry_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
