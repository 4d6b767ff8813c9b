#include "ShellFeature/Modal/ShellWindowModalHost.h"

#include "CoreKit/Async/Spawn.h"

namespace qiv {

ShellWindowModalHost::ShellWindowModalHost(QObject* parent) : QObject(parent) {}

void ShellWindowModalHost::registerSource(ShellWindowModalSource source) {
    const QString id = source.id;
    for (const auto& connection : observations_[id]) disconnect(connection);
    observations_[id].clear();
    const QPointer<ShellModalStateChannel> channel = source.state;
    sources_.insert_or_assign(id, std::move(source));
    if (!channel) {
        receive(id, std::nullopt);
        return;
    }
    observations_[id] = {
        connect(channel, &ShellModalStateChannel::sent, this,
                [this, id](std::optional<ShellModalClass> value) { receive(id, value); }),
        connect(channel, &QObject::destroyed, this, [this, id] { receive(id, std::nullopt); }),
    };
    receive(id, channel->value());
}

bool ShellWindowModalHost::isRegistered(const QString& id) const {
    return sources_.contains(id);
}

void ShellWindowModalHost::setWindow(ShellModalWindow* window) {
    window_ = window;
}

bool ShellWindowModalHost::hasVisibleWindow() const {
    return window_ && window_->isVisible();
}

QWidget* ShellWindowModalHost::activeView() const {
    if (!state_->activeID) return nullptr;
    const auto source = sources_.find(*state_->activeID);
    if (source == sources_.end() || !source->second.view) return nullptr;
    return source->second.view();
}

void ShellWindowModalHost::dismissActive() {
    if (!state_->activeID) return;
    const auto source = sources_.find(*state_->activeID);
    if (source == sources_.end() || !source->second.dismiss) return;
    // A copy: the source may register again from inside its dismiss.
    const std::function<void()> dismiss = source->second.dismiss;
    dismiss();
}

bool ShellWindowModalHost::interceptsMenuCommand(ShellCommand command) {
    if (!state_->activeID) return false;
    if (window_ && window_->anotherWindowIsActive()) return false;
    switch (command) {
        case ShellCommand::HideApp:
        case ShellCommand::HideOthers:
        case ShellCommand::ShowAll:
        case ShellCommand::Quit:
        case ShellCommand::NewIncognitoWindow:
        case ShellCommand::EnterFullScreen: return false;
        case ShellCommand::CloseTab:
        case ShellCommand::CloseWindow: dismissActive(); return true;
        default: return true;
    }
}

std::optional<QString> ShellWindowModalHost::winner() const {
    std::optional<QString> best;
    for (const auto& [id, modalClass] : classes_) {
        if (!best) {
            best = id;
            continue;
        }
        const ShellModalClass bestClass = classes_.at(*best);
        if (modalClass != bestClass) {
            if (modalClass > bestClass) best = id;
            continue;
        }
        const auto stamp = [this](const QString& key) {
            const auto found = since_.find(key);
            return found == since_.end() ? std::int64_t{0} : found->second;
        };
        if (stamp(id) < stamp(*best)) best = id;
    }
    return best;
}

void ShellWindowModalHost::receive(const QString& id, std::optional<ShellModalClass> value) {
    if (value) {
        if (!classes_.contains(id)) since_[id] = ++order_;
        classes_[id] = *value;
    } else {
        classes_.erase(id);
        since_.erase(id);
    }

    const std::optional<QString> next = winner();
    if (next == state_->activeID) return;

    const std::optional<QString> previous = state_->activeID;
    const bool preempts =
        previous && next && classes_.contains(*previous) && classes_.at(*previous) == ShellModalClass::Promotion;
    if (!previous) focusKeeper_.modalDidAppear(window_);
    state_.mutate([&](State& s) { s.activeID = next; });

    if (preempts) {
        const auto source = sources_.find(*previous);
        if (source != sources_.end() && source->second.dismiss) {
            const std::function<void()> dismiss = source->second.dismiss;
            dismiss();
        }
    }
    if (previous && !state_->activeID) restoreFocusLater();
}

void ShellWindowModalHost::restoreFocusLater() {
    const QPointer<ShellModalWindow> window = window_;
    spawn(
        [this, window]() -> QCoro::Task<void> {
            // A layer that came up again meanwhile keeps focus away; its own
            // departure gives it back.
            if (!state_->activeID) focusKeeper_.modalDidDisappear(window);
            co_return;
        },
        this);
}

}  // namespace qiv
