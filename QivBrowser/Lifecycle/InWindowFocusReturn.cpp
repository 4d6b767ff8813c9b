#include "QivBrowser/Lifecycle/InWindowFocusReturn.h"

#include "DesignKit/Views/QivModalLayer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace qiv {

InWindowFocusReturn::InWindowFocusReturn(QObject* parent) : QObject(parent) {
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

InWindowFocusReturn::~InWindowFocusReturn() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool InWindowFocusReturn::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous() || !watched->isWidgetType()) {
        return false;
    }
    auto& widget = static_cast<QWidget&>(*watched);
    if (widget.isWindow()) return false;
    // Sent before the widget's own handlers and before Qt moves a focus it hid.
    if (type == QEvent::Show) {
        if (QivModalLayer::isMarked(widget)) layerShown(widget);
    } else {
        hidden(widget);
    }
    return false;
}

void InWindowFocusReturn::layerShown(QWidget& layer) {
    std::erase_if(layers_, [&](const Layer& known) { return !known.layer || known.layer == &layer; });
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus->window() != layer.window() || layer.isAncestorOf(focus))) focus = nullptr;
    layers_.push_back({&layer, focus});
}

void InWindowFocusReturn::hidden(QWidget& widget) {
    QPointer<QWidget> returnFocus;
    if (const auto found = std::find_if(layers_.begin(), layers_.end(),
                                        [&](const Layer& known) { return known.layer == &widget; });
        found != layers_.end()) {
        returnFocus = found->returnFocus;
        layers_.erase(found);
    }
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != &widget && !widget.isAncestorOf(focus))) return;
    QWidget* window = widget.window();
    QWidget* target = returnFocus;
    if (!target || !target->isVisible() || !target->isEnabled() || target->window() != window ||
        widget.isAncestorOf(target)) {
        target = window;
    }
    target->setFocus(Qt::OtherFocusReason);
}

}  // namespace qiv
