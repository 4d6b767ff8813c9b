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

bool QivModalLayer::anyShown() {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Dialog || type == Qt::Popup || type == Qt::Sheet || isMarked(*window)) return true;
        for (const QWidget* child : window->findChildren<QWidget*>()) {
            if (isMarked(*child) && child->isVisible()) return true;
        }
    }
    return false;
}

}  // namespace qiv
