#include "SettingsFeature/Views/Kit/SettingsRow.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <cmath>

namespace qiv {

namespace {
constexpr int settingsRowTextSpacing = 2;
}

SettingsRow::SettingsRow(const QString& title, const std::optional<QString>& subtitle, bool divider, double height,
                         QWidget* trailing, QWidget* parent)
    : QWidget(parent), trailing_(trailing), divider_(divider) {
    setMinimumHeight(int(std::ceil(height)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(settingsRowTextSpacing);
    texts->setContentsMargins(0, 0, 0, 0);
    // The texts stay together, centred in the row's height.
    texts->addStretch(1);
    title_ = makeSettingsLabel(title, QivTypography::bodyMedium, QivColors::Text::primary, this);
    texts->addWidget(title_);
    if (subtitle) {
        subtitle_ = makeSettingsLabel(*subtitle, QivTypography::caption, QivColors::Text::tertiary, this, true);
        texts->addWidget(subtitle_);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);
    row->addSpacerItem(new QSpacerItem(minimumGap, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    if (trailing_) {
        trailing_->setParent(this);
        row->addWidget(trailing_, 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QString SettingsRow::title() const {
    return title_->text();
}

std::optional<QString> SettingsRow::subtitle() const {
    if (!subtitle_) return std::nullopt;
    return subtitle_->text();
}

void SettingsRow::setSubtitle(const QString& subtitle) {
    if (subtitle_ && subtitle_->text() != subtitle) subtitle_->setText(subtitle);
}

void SettingsRow::paintEvent(QPaintEvent*) {
    if (!divider_) return;
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, width(), 1), QivColors::Border::divider.color());
}

}  // namespace qiv
