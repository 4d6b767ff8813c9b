#pragma once

#include "CoreKit/AnnouncedState.h"
#include "ShellFeature/Commands/ShellCommand.h"
#include "ShellFeature/Modal/ShellModalFocusKeeper.h"
#include "ShellFeature/Modal/ShellModalWindow.h"
#include "ShellFeature/Modal/ShellWindowModalSource.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class QWidget;

namespace qiv {

// Chooses the one window-modal layer shown over the main window. Each source
// sends whether it wants a layer and of which class; every value, the one read
// at registration included, runs the choice: the highest class wins, equal
// classes go to the source that became active first (a source that withdraws
// and comes back queues anew), and re-sending a class changes nothing. A
// shown promotion that loses the window is dismissed once, after the new
// winner is published. Keyboard focus leaves the content when the first layer
// appears and comes back one event-loop turn after the last one goes. Owned
// by the shell state; main thread only.
class ShellWindowModalHost : public QObject {
    Q_OBJECT

public:
    struct State {
        // The source whose layer is shown.
        std::optional<QString> activeID;

        bool operator==(const State&) const = default;
    };

    explicit ShellWindowModalHost(QObject* parent = nullptr);

    const State& state() const { return state_.get(); }
    const std::optional<QString>& activeID() const { return state_->activeID; }
    bool isPresenting() const { return state_->activeID.has_value(); }

    // Stores the source under its id (replacing the view, dismiss and
    // observation of an earlier one, which keeps its class and stamp) and
    // starts observing its state. A source whose channel is destroyed withdraws.
    void registerSource(ShellWindowModalSource source);
    bool isRegistered(const QString& id) const;

    // The main window; until it is set focus is left alone and nothing counts as visible.
    void setWindow(ShellModalWindow* window);
    ShellModalWindow* window() const { return window_; }
    bool hasVisibleWindow() const;

    // The winner's layer, or nullptr; the caller owns it.
    QWidget* activeView() const;
    void dismissActive();

    // Whether a menu command is swallowed because a layer is shown: close tab
    // and close window close the layer instead; hide, hide others, show all,
    // quit, new incognito window and full screen pass, as does everything
    // while another window is active.
    bool interceptsMenuCommand(ShellCommand command);

    const ShellModalFocusKeeper& focusKeeper() const { return focusKeeper_; }

Q_SIGNALS:
    void changed();

private:
    void receive(const QString& id, std::optional<ShellModalClass> value);
    std::optional<QString> winner() const;
    void restoreFocusLater();

    AnnouncedState<State> state_{[this] { Q_EMIT changed(); }};
    std::map<QString, ShellWindowModalSource> sources_;
    std::map<QString, ShellModalClass> classes_;
    std::map<QString, std::int64_t> since_;
    std::int64_t order_ = 0;
    std::map<QString, std::vector<QMetaObject::Connection>> observations_;
    QPointer<ShellModalWindow> window_;
    ShellModalFocusKeeper focusKeeper_;
};

}  // namespace qiv
