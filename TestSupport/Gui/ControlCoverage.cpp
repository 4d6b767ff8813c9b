#include "TestSupport/Gui/ControlCoverage.h"

#include <QtCore/QAbstractItemModel>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QLabel>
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

QStringList contentCoveredBy(const QWidget& overlay) {
    if (!overlay.isVisible()) return {QStringLiteral("(the overlay is not on screen)")};
    QStringList covered;
    const QWidget* window = overlay.window();
    const QRect over(overlay.mapTo(window, QPoint(0, 0)), overlay.size());
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget == &overlay || overlay.isAncestorOf(widget) || !widget->isVisible()) continue;
        QRect clip(widget->mapTo(window, QPoint(0, 0)), widget->size());
        for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
            clip &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
        const auto under = [&](QRect part) {
            return (QRect(widget->mapTo(window, part.topLeft()), part.size()) & clip).intersects(over);
        };
        // The marks the toast's placement reads: a control that is only a
        // frame for what it holds, and a widget drawing text of its own.
        if (widget->property("qivToastFrame").toBool()) continue;
        if (isControl(*widget) || widget->property("qivToastText").toBool()) {
            if (under(widget->rect())) covered << describe(*widget);
        } else if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty()) {
            const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            const QRect text = QFontMetrics(label->font()).boundingRect(label->contentsRect(), flags, label->text());
            if (under(text & label->contentsRect()))
                covered << QStringLiteral("QLabel '") + label->text().left(24) + QStringLiteral("'");
        } else if (const auto* list = qobject_cast<const QAbstractItemView*>(widget); list && list->model()) {
            const QWidget* viewport = list->viewport();
            const QAbstractItemModel* model = list->model();
            for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
                const QModelIndex index = model->index(row, 0, list->rootIndex());
                const QRect shown = list->visualRect(index) & viewport->rect();
                if (shown.isEmpty()) continue;
                const QRect inList(viewport->mapTo(list, shown.topLeft()), QSize(viewport->width(), shown.height()));
                if (under(inList))
                    covered << QStringLiteral("row '") + index.data().toString().left(24) + QStringLiteral("'");
            }
        }
    }
    return covered;
}

}  // namespace qiv::test
