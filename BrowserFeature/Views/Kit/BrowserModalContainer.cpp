#include "BrowserFeature/Views/Kit/BrowserModalContainer.h"

#include "DesignKit/Tokens/QivShadows.h"

#include <QtGui/QKeyEvent>

namespace qiv {

namespace {

QivModalCardStyle browserCardStyle(const BrowserPalette& palette) {
    return {
        .fill = palette.panelBackground,
        .radius = BrowserModalContainer::cornerRadius,
        .padding = BrowserModalContainer::padding,
        .shadow = QivShadows::float_(),
        .outline = palette.divider,
        .outlineWidth = palette.isDark ? 1.0 : 0.0,
    };
}

}  // namespace

BrowserModalContainer::BrowserModalContainer(double width, std::function<void()> onDismiss, QWidget* content,
                                             const BrowserPalette& palette, QWidget* parent)
    : QivModalCard(width, browserCardStyle(palette), std::move(onDismiss), content, parent), palette_(palette) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("browserModal"));
    card()->setObjectName(QStringLiteral("browserModalCard"));
}

void BrowserModalContainer::keyPressEvent(QKeyEvent* event) {
    // Escape reaches here only when the focused widget in the card let it pass.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        dismiss();
        return;
    }
    QivModalCard::keyPressEvent(event);
}

}  // namespace qiv
