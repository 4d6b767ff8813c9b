#pragma once

#include "BrowserFeature/tests/BrowserSessionFixture.h"
#include "TestSupport/Gui/PixelComparison.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtGui/QImage>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

namespace qiv::test {

// A real session over scripted pages for the pages inside a tab, with small
// helpers to find what a page shows.
class BrowserPageFixture : public BrowserSessionFixture {
public:
    static QColor pixel(QWidget& widget, QPointF at) {
        const QImage image = widget.grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(QPoint(int(at.x() * ratio), int(at.y() * ratio)));
    }

    // The visible button with exactly this text, or null.
    template <class Button = QAbstractButton>
    static Button* button(QWidget& root, const QString& text) {
        for (auto* candidate : root.findChildren<Button*>())
            if (candidate->text() == text && candidate->isVisibleTo(&root)) return candidate;
        return nullptr;
    }
    // Whether a visible label shows exactly this text.
    static bool showsText(QWidget& root, const QString& text) {
        for (auto* label : root.findChildren<QLabel*>())
            if (label->text() == text && label->isVisibleTo(&root)) return true;
        return false;
    }
    static QStringList menuTexts(QMenu& menu) {
        QStringList texts;
        for (auto* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
    static void trigger(QMenu& menu, const QString& text) {
        for (auto* action : menu.actions())
            if (action->text() == text) return action->trigger();
        ADD_FAILURE() << "no menu item " << text.toStdString();
    }
};

}  // namespace qiv::test
