#include "TestSupport/Gui/ControlCoverage.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractSlider>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QWidget>

namespace qiv::test {

namespace {

bool isControl(const QWidget& widget) {
    if (qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QLineEdit*>(&widget) ||
        qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget) ||
        qobject_cast<const QAbstractSlider*>(&widget))
        return true;
    if (const auto* text = qobject_cast<const QTextEdit*>(&widget)) return !text->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(&widget)) return !text->isReadOnly();
    return false;
}

QString describe(const QWidget& widget) {
    QString name;
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) name = button->text();
    if (name.isEmpty()) name = widget.accessibleName();
    if (name.isEmpty()) name = widget.objectName();
    return QString::fromLatin1(widget.metaObject()->className()) + QStringLiteral(" '") + name + QStringLiteral("'");
}

}  // namespace

QStringList controlsCoveredBy(const QWidget& overlay) {
    QStringList covered;
    // A check of an overlay that is not there would pass whatever it covers.
    if (!overlay.isVisible()) return {QStringLiteral("(the overlay is not on screen)")};
    const QWidget* window = overlay.window();
    const QRect over(overlay.mapTo(window, QPoint(0, 0)), overlay.size());
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget == &overlay || overlay.isAncestorOf(widget)) continue;
        if (!widget->isVisible() || !widget->isEnabled() || !isControl(*widget)) continue;
        QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
        for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
            shown &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
        if (shown.intersects(over)) covered << describe(*widget);
    }
    return covered;
}

}  // namespace qiv::test
