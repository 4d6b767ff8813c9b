#pragma once

#include "ShellFeature/State/ShellConnectionRouting.h"

#include <QPointer>

#include <functional>

namespace qiv {

class AccountSession;

// Stands between the shell's connection commands and the VPN model: swallows
// them while the application quits, shows the sign-in gate while no account
// may connect (a running connection can still be disconnected), and otherwise
// passes them on to the target, which it holds weakly.
class SessionConnectionGate final : public ShellConnectionRouting {
    Q_OBJECT

public:
    enum class Decision {
        NotHandled,  // not a connection command: false
        Swallow,     // true, nothing happens
        Forward,     // the target's answer; false without a target
        ShowGate,    // showGate(), true
    };

    // `isConnectionActive` is asked only for a toggle while connecting is not allowed.
    static Decision decide(ShellCommand command, bool terminationPending, bool allowsConnectionCommands,
                           const std::function<bool()>& isConnectionActive);

    SessionConnectionGate(AccountSession& session, ShellConnectionRouting* target, QObject* parent = nullptr);

    bool perform(ShellCommand command) override;

    // Set by the account bridge.
    std::function<bool()> isConnectionActive = [] { return false; };
    std::function<void()> showGate = [] {};

private:
    QPointer<AccountSession> session_;
    QPointer<ShellConnectionRouting> target_;
};

}  // namespace qiv
