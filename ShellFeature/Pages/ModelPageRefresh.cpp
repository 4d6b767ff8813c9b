#include "ShellFeature/Pages/ModelPageRefresh.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>

namespace qiv {

ModelPageRefresh::ModelPageRefresh(QObject& page, QObject& model, Operation appear, std::function<void()> rebuild)
    : page_(page), model_(&model), appear_(std::move(appear)), rebuild_(std::move(rebuild)) {}

ModelPageRefresh::~ModelPageRefresh() {
    appearTask_.cancel();
}

void ModelPageRefresh::scheduleRebuild() {
    if (rebuildScheduled_) return;
    rebuildScheduled_ = true;
    // Bound to the page: a page gone by then builds nothing.
    QTimer::singleShot(0, &page_, [this] { rebuildNow(); });
}

void ModelPageRefresh::rebuild() {
    rebuildScheduled_ = false;
    if (rebuild_) rebuild_();
}

void ModelPageRefresh::rebuildNow() {
    if (rebuildScheduled_) rebuild();
}

void ModelPageRefresh::shown(const QEvent& event) {
    if (event.spontaneous()) return;
    appearTask_.cancel();
    if (!appear_) return;
    appearTask_ = spawn(
        [model = model_, appear = appear_]() -> QCoro::Task<void> {
            if (model) co_await appear();
        },
        &page_);
}

void ModelPageRefresh::hidden(const QEvent& event) {
    if (event.spontaneous()) return;
    appearTask_.cancel();
}

void ModelPageRefresh::run(Operation body) const {
    if (!model_ || !body) return;
    spawn(std::move(body), model_.data());
}

}  // namespace qiv
