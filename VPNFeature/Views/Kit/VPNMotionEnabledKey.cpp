#include "VPNFeature/Views/Kit/VPNMotionEnabledKey.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

namespace qiv {

bool VPNMotionEnabledKey::value(const QWidget& widget) {
    for (const QWidget* w = &widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(property);
        if (value.isValid()) return value.toBool();
    }
    return defaultValue;
}

void VPNMotionEnabledKey::set(QWidget& widget, bool enabled) {
    widget.setProperty(property, enabled);
    QEvent changed(static_cast<QEvent::Type>(changeEventType()));
    QCoreApplication::sendEvent(&widget, &changed);
    for (QWidget* child : widget.findChildren<QWidget*>()) QCoreApplication::sendEvent(child, &changed);
}

int VPNMotionEnabledKey::changeEventType() {
    static const int type = QEvent::registerEventType();
    return type;
}

}  // namespace qiv
