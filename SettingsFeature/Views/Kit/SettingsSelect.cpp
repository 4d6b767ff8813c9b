#include "SettingsFeature/Views/Kit/SettingsSelect.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QMenu>

#include <cmath>

namespace qiv {

namespace {

const QString& settingsSelectGlyph() {
    static const QString glyph = QStringLiteral("▾");
    return glyph;
}


}  // namespace

SettingsSelect::SettingsSelect(const QString& label, QStringList titles, int selection,
                               std::function<void(int)> onSelect, QWidget* parent)
    : QAbstractButton(parent), titles_(std::move(titles)), selection_(selection), onSelect_(std::move(onSelect)) {
    setAccessibleName(label);
    setAccessibleDescription(shownTitle());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    qivTextStyle(*this, QivTypography::labelMedium);
    connect(this, &QAbstractButton::clicked, this, &SettingsSelect::open);
}

void SettingsSelect::setSelection(int selection) {
    if (selection == selection_) return;
    selection_ = selection;
    setAccessibleDescription(shownTitle());
    updateGeometry();
    update();
}

QString SettingsSelect::shownTitle() const {
    return selection_ >= 0 && selection_ < titles_.size() ? titles_[selection_] : QString();
}

QSize SettingsSelect::sizeHint() const {
    const QFont glyphFont = QivTypography::caption.font();
    double width = padding + QFontMetricsF(font()).horizontalAdvance(shownTitle()) + padding;
    // A disabled select offers no menu, so it shows no "▾".
    if (isEnabled()) width += glyphSpacing + QFontMetricsF(glyphFont).horizontalAdvance(settingsSelectGlyph());
    return {int(std::ceil(width)), int(SettingsMetrics::selectHeight)};
}

void SettingsSelect::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) return;
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateGeometry();
    update();
}

void SettingsSelect::paintEvent(QPaintEvent*) {
    const QFont glyphFont = QivTypography::caption.font();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled as the kit's switches are: faded, and with no "▾" to suggest a menu.
    const bool enabled = isEnabled();
    if (!enabled) painter.setOpacity(disabledOpacity);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, QivColors::Background::page.color());
    painter.setPen(QPen(QivColors::Border::default_.color(), 1));
    painter.drawPath(shape);
    const double titleWidth = QFontMetricsF(font()).horizontalAdvance(shownTitle());
    painter.setFont(font());
    qivForeground(painter, enabled ? QivColors::Text::primary : QivColors::Text::tertiary);
    painter.drawText(QRectF(padding, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
    if (!enabled) return;
    painter.setFont(glyphFont);
    qivForeground(painter, QivColors::Text::tertiary);
    painter.drawText(QRectF(padding + titleWidth + glyphSpacing, 0, width(), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, settingsSelectGlyph());
}

void SettingsSelect::open() {
    std::vector<SettingsMenuItem> items;
    QPointer<SettingsSelect> self(this);
    for (int index = 0; index < titles_.size(); ++index) {
        items.push_back({titles_[index], index == selection_, [self, index] {
                             // A copy: the owner may rebuild the screen that holds this select.
                             if (!self) return;
                             const auto onSelect = self->onSelect_;
                             if (onSelect) onSelect(index);
                         }});
    }
    menu_ = SettingsMenuPopup::show(items);
}

}  // namespace qiv
