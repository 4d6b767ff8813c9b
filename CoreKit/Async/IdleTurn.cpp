#include "CoreKit/Async/IdleTurn.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <memory>
#include <stdexcept>
#include <utility>

namespace qiv {

void runWhenIdle(QObject& context, std::function<void()> run) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(context.thread());
    if (!dispatcher) throw std::logic_error("runWhenIdle: the context's thread has no event loop");
    // One connection, gone at the first wait; the work goes on a turn of its
    // own, not inside the dispatcher's signal.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, &context,
        [connection, context = QPointer<QObject>(&context), run = std::move(run)]() mutable {
            std::function<void()> once = std::move(run);
            QObject::disconnect(*connection);
            if (context && once) QTimer::singleShot(0, context.data(), std::move(once));
        });
}

}  // namespace qiv
