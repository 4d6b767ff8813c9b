#include "BrowserFeature/Views/Kit/BrowserDialogButton.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QKeySequence>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QShortcut>

#include <algorithm>
#include <cmath>

namespace qiv {

BrowserDialogButton* BrowserDialogButton::cancel(std::function<void()> action, const BrowserPalette& palette,
                                                 QWidget* parent) {
    auto* button =
        new BrowserDialogButton(BrowserStrings::cancel(), Role::Secondary, true, std::move(action), palette, parent);
    button->setKey(Key::Cancel);
    return button;
}

BrowserDialogButton::BrowserDialogButton(const QString& title, Role role, bool enabled, std::function<void()> action,
                                         const BrowserPalette& palette, QWidget* parent)
    : QAbstractButton(parent), role_(role), palette_(palette) {
    setText(title);
    setAccessibleName(title);
    setEnabled(enabled);
    setCursor(Qt::PointingHandCursor);
    setFont(QivTypography::bodyMedium.font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void BrowserDialogButton::setKey(Key key) {
    for (QShortcut* shortcut : shortcuts_) delete shortcut;
    shortcuts_.clear();
    key_ = key;
    std::vector<QKeySequence> keys;
    if (key == Key::Default) keys = {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)};
    if (key == Key::Cancel) keys = {QKeySequence(Qt::Key_Escape)};
    for (const QKeySequence& sequence : keys) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        // A disabled button's key does nothing, like its click.
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (isEnabled()) click();
        });
        shortcuts_.push_back(shortcut);
    }
    setToolTip(key == Key::None ? QString()
                                : text() + BrowserStrings::keyHintOpen() + keyLabel() + BrowserStrings::keyHintClose());
}

QString BrowserDialogButton::keyLabel() const {
    switch (key_) {
        case Key::None: return {};
        case Key::Default: return QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText);
        case Key::Cancel: return QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText);
    }
    return {};
}

QivColorToken BrowserDialogButton::fill() const {
    switch (role_) {
        case Role::Primary: return QivColors::Brand::primary;
        case Role::Secondary: return palette_.subtleBackground;
        case Role::Destructive: return QivColors::Status::danger;
    }
    return QivColors::Brand::primary;
}

QivColorToken BrowserDialogButton::textColour() const {
    return role_ == Role::Secondary ? palette_.textPrimary : QivColors::Text::onPrimary;
}

QSize BrowserDialogButton::sizeHint() const {
    const double textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    const int width = std::max(minimumWidth, int(std::ceil(textWidth)) + 2 * horizontalPadding);
    return {width, height};
}

void BrowserDialogButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    const QRectF bounds(rect());
    const double radius = bounds.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill().color());
    painter.drawRoundedRect(bounds, radius, radius);
    qivTextStyle(painter, QivTypography::bodyMedium);
    qivForeground(painter, textColour());
    painter.drawText(bounds.adjusted(horizontalPadding, 0, -horizontalPadding, 0), Qt::AlignCenter, text());
}

bool BrowserDialogButton::hitButton(const QPoint& point) const {
    // The capsule, not its corners, takes the click.
    QPainterPath capsule;
    const QRectF bounds(rect());
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    return capsule.contains(QPointF(point) + QPointF(0.5, 0.5));
}

void BrowserDialogButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    QAbstractButton::changeEvent(event);
}

}  // namespace qiv
