#include "AccountFeature/Views/Kit/AccountRow.h"

#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {

// The symbol on its tile.
class AccountRowIcon final : public QWidget {
public:
    AccountRowIcon(QString symbol, QivColorToken tint, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), tint_(tint) {
        setFixedSize(int(AccountMetrics::rowIconSize), int(AccountMetrics::rowIconSize));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), AccountRow::iconRadius, AccountRow::iconRadius);
        painter.fillPath(tile, tint_.color());
        const QSize glyph(AccountRow::iconGlyphSize, AccountRow::iconGlyphSize);
        const QPoint at((width() - glyph.width()) / 2, (height() - glyph.height()) / 2);
        painter.drawPixmap(at, QivSymbol::pixmap(symbol_, QivColors::Icon::brand, glyph, devicePixelRatioF()));
    }

private:
    QString symbol_;
    QivColorToken tint_;
};

}  // namespace

AccountRow::AccountRow(Content content, QWidget* trailing, QWidget* parent)
    : QWidget(parent), content_(std::move(content)), trailing_(trailing) {
    setMinimumHeight(int(AccountMetrics::rowHeight));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    if (content_.symbol) {
        icon_ = new AccountRowIcon(*content_.symbol, content_.iconTint, this);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    texts->addStretch(1);
    title_ = makeAccountLabel(content_.title, QivTypography::bodyMedium, QivColors::Text::primary, this);
    texts->addWidget(title_);
    if (content_.detail) {
        detail_ = makeAccountLabel(*content_.detail, QivTypography::caption, QivColors::Text::tertiary, this);
        detail_->setMinimumWidth(0);
        detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(detail_);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    if (trailing_) {
        trailing_->setParent(this);
        row->addWidget(trailing_, 0, Qt::AlignVCenter);
    }
    // One element for assistive technology.
    setAccessibleName(content_.detail ? content_.title + QStringLiteral("，") + *content_.detail : content_.title);
}

QRect AccountRow::iconRect() const {
    return icon_ ? icon_->geometry() : QRect();
}

void AccountRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elideDetail();
}

void AccountRow::elideDetail() {
    if (!detail_ || !content_.detail) return;
    const QString shown = detail_->fontMetrics().elidedText(*content_.detail, Qt::ElideMiddle, detail_->width());
    if (detail_->text() != shown) detail_->setText(shown);
}

void AccountRow::paintEvent(QPaintEvent*) {
    if (!content_.showsDivider) return;
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), QivColors::Border::divider.color());
}

}  // namespace qiv
