#pragma once

#include "CoreKit/Async/Spawn.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>

class QEvent;

namespace qiv {

// What a page drawn wholly from one model repeats. A change of the model
// rebuilds the page on the next turn, never inside a control's own click (the
// control goes with the old build), and the changes of one turn make one
// rebuild. Each time the page comes into view the model's appearance task
// starts again; it is cancelled when the page leaves the view or goes. A
// window minimised and restored is no coming nor going (the window system's
// shows and hides are passed over). The page's operations are bound to the
// model, not the page: their outcome shows through the model.
// A member of the page; the model must outlive the page. Main thread.
class ModelPageRefresh {
public:
    using Operation = std::function<QCoro::Task<void>()>;

    // `appear` runs the model's appearance, `rebuild` builds the page again;
    // neither runs once the page is gone.
    ModelPageRefresh(QObject& page, QObject& model, Operation appear, std::function<void()> rebuild = {});
    ~ModelPageRefresh();
    ModelPageRefresh(const ModelPageRefresh&) = delete;
    ModelPageRefresh& operator=(const ModelPageRefresh&) = delete;

    // On a change of the model: one rebuild on the next turn.
    void scheduleRebuild();
    // Builds at once; a scheduled rebuild is then done with.
    void rebuild();
    // Builds now what a change has scheduled; nothing when none is.
    void rebuildNow();
    bool rebuildScheduled() const { return rebuildScheduled_; }

    // From the page's showEvent and hideEvent.
    void shown(const QEvent& event);
    void hidden(const QEvent& event);
    // The appearance task runs and has not been cancelled (the model's work
    // it awaits may still end on its own after a cancel).
    bool isAppearing() const { return !appearTask_.isFinished() && !appearTask_.token().isCancelled(); }

    // One operation of the model, started on the next turn.
    void run(Operation body) const;

private:
    QObject& page_;
    QPointer<QObject> model_;
    Operation appear_;
    std::function<void()> rebuild_;
    bool rebuildScheduled_ = false;
    TaskHandle appearTask_;
};

}  // namespace qiv
