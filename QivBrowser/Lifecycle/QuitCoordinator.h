#pragma once

#include "CoreKit/Async/LifetimeGuard.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

namespace qiv {

// The one answer to every request to quit: the menu, Ctrl+Q, the tray panel,
// SIGTERM and SIGINT, the desktop's logout and closing the main window without
// a tray all come here. Without a hook, or once the hook has succeeded, a
// request ends the event loop at once. Otherwise the first request runs the
// hook on a task of its own (the tunnel brought down and confirmed down) and
// ends the event loop when it succeeds; when it fails, the application stays
// and the refusal is shown, after which a new request runs the hook again from
// the start. A request while the hook or its refusal is under way does nothing.
// Main thread; the hook is read when its task starts, so one installed between
// the request and that moment is the one that runs.
class QuitCoordinator : public QObject {
    Q_OBJECT

public:
    // What a request got: ended at once, answered when the hook ends, or
    // dropped because one is already being answered.
    enum class Reply { Now, Later, Cancel };

    using Hook = std::function<QCoro::Task<void>()>;

    struct Actions {
        // Ends the event loop (the application then exits).
        std::function<void()> terminate;
        // Shows the refusal with its title and text and returns when it is dismissed.
        std::function<void(const QString& title, const QString& text)> refuse;
    };

    static QString refusalTitle() { return QStringLiteral("暂时无法退出"); }
    static QString refusalText() { return QStringLiteral("VPN 断开尚未确认，请重试。"); }

    explicit QuitCoordinator(Actions actions, QObject* parent = nullptr);
    ~QuitCoordinator() override;

    // Replaces the hook installed before; an empty one removes it.
    void setHook(Hook hook);
    bool hasHook() const { return static_cast<bool>(hook_); }

    Reply requestQuit();

    // A request is being answered (its hook or its refusal runs).
    bool isPending() const { return pending_; }
    // The hook succeeded once; every later request ends at once.
    bool isConfirmed() const { return confirmed_; }

Q_SIGNALS:
    // A request was answered: the event loop is being ended, or the hook
    // failed and the refusal was dismissed.
    void terminating();
    void refused();

private:
    QCoro::Task<void> answer();
    void terminateNow();

    Actions actions_;
    Hook hook_;
    bool pending_ = false;
    bool confirmed_ = false;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
