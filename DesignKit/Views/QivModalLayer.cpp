#include "DesignKit/Views/QivModalLayer.h"

#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace qiv {
namespace {

constexpr const char* markName = "qivModalLayer";

}  // namespace

void QivModalLayer::mark(QWidget& widget) {
    widget.setProperty(markName, true);
}

bool QivModalLayer::isMarked(const QWidget& widget) {
    return widget.property(markName).toBool();
}

bool QivModalLayer::isLayer(const QWidget& widget) {
    if (isMarked(widget)) return true;
    if (!widget.isWindow()) return false;
    const Qt::WindowType type = widget.windowType();
    return type == Qt::Dialog || type == Qt::Popup || type == Qt::Sheet;
}

bool QivModalLayer::anyShown() {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        if (isLayer(*window)) return true;
        for (const QWidget* child : window->findChildren<QWidget*>()) {
            if (isMarked(*child) && child->isVisible()) return true;
        }
    }
    return false;
}

}  // namespace qiv
