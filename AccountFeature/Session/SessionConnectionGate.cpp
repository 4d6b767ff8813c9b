#include "AccountFeature/Session/SessionConnectionGate.h"

#include "AccountFeature/Session/AccountSession.h"

namespace qiv {

SessionConnectionGate::Decision SessionConnectionGate::decide(ShellCommand command, bool terminationPending,
                                                              bool allowsConnectionCommands,
                                                              const std::function<bool()>& isConnectionActive) {
    if (!isConnectionCommand(command)) return Decision::NotHandled;
    if (terminationPending) return Decision::Swallow;
    if (allowsConnectionCommands) return Decision::Forward;
    // So that a running connection can always be brought down.
    if (command == ShellCommand::ToggleConnection && isConnectionActive && isConnectionActive()) {
        return Decision::Forward;
    }
    return Decision::ShowGate;
}

SessionConnectionGate::SessionConnectionGate(AccountSession& session, ShellConnectionRouting* target, QObject* parent)
    : ShellConnectionRouting(parent), session_(&session), target_(target) {}

bool SessionConnectionGate::perform(ShellCommand command) {
    // Without its session nobody may connect: the gate fails closed.
    const bool terminationPending = session_ && session_->state().terminationPending;
    const bool allowed = session_ && session_->allowsConnectionCommands();
    switch (decide(command, terminationPending, allowed, isConnectionActive)) {
        case Decision::NotHandled: return false;
        case Decision::Swallow: return true;
        case Decision::Forward: return target_ ? target_->perform(command) : false;
        case Decision::ShowGate:
            if (showGate) showGate();
            return true;
    }
    return false;
}

}  // namespace qiv
