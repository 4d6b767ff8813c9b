#include "BrowserFeature/Views/Pages/IncognitoVPNCardView.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace qiv {

namespace {

constexpr int tileSize = 36;

bool isWarning(const IncognitoVPNCard& card) { return card.tone == IncognitoVPNCard::Tone::Warning; }

QivColorToken accent(const IncognitoVPNCard& card) {
    return isWarning(card) ? QivColors::DarkIncognito::warningIcon : QivColors::DarkIncognito::successText;
}

QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

// The symbol on a tile of the tint at 0.2.
class ShieldTile : public QLabel {
public:
    ShieldTile(std::function<IncognitoVPNCard()> card, QWidget* parent) : QLabel(parent), card_(std::move(card)) {
        setFixedSize(tileSize, tileSize);
        setAccessibleName({});
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const IncognitoVPNCard card = card_();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tint = isWarning(card) ? QivColors::Status::warning.color() : QivColors::Status::success.color();
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(tint, 0.2));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        const QString symbol = isWarning(card) ? QStringLiteral("exclamationmark.shield")
                                               : QStringLiteral("checkmark.shield");
        painter.drawPixmap(QPointF(10, 10), QivSymbol::pixmap(symbol, accent(card), QSize(16, 16), devicePixelRatioF()));
    }

private:
    std::function<IncognitoVPNCard()> card_;
};

}  // namespace

IncognitoVPNCardView::IncognitoVPNCardView(std::function<IncognitoVPNCard()> card, std::function<void()> connect,
                                           const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent),
      card_(std::move(card)),
      icon_(new ShieldTile(card_, this)),
      title_(new QLabel(this)),
      detail_(new QLabel(this)),
      connectButton_(new QPushButton(BrowserStrings::incognitoConnectNow(), this)) {
    setMinimumHeight(int(minimumHeight));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(17, 12, 17, 12);
    row->setSpacing(12);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    qivTextStyle(*title_, QivTypography::bodyMedium);
    qivTextStyle(*detail_, QivTypography::caption);
    qivForeground(*detail_, palette.textTertiary);
    title_->setTextFormat(Qt::PlainText);
    detail_->setTextFormat(Qt::PlainText);
    detail_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    qivTextStyle(*connectButton_, QivTypography::labelMedium);
    connectButton_->setFixedHeight(28);
    connectButton_->setCursor(Qt::PointingHandCursor);
    connectButton_->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 14px; padding: 0 14px;"
                                                 " background: %1; color: %2; }")
                                      .arg(QivColors::Status::warning.color().name(QColor::HexArgb),
                                           QivColors::Text::onPrimary.color().name(QColor::HexArgb)));
    row->addWidget(connectButton_, 0, Qt::AlignVCenter);
    QObject::connect(connectButton_, &QPushButton::clicked, this, [connect = std::move(connect)] {
        if (connect) connect();
    });
    refresh();
}

void IncognitoVPNCardView::refresh() {
    const IncognitoVPNCard card = card_();
    title_->setText(QString::fromStdString(card.title));
    detail_->setText(QString::fromStdString(card.detail));
    qivForeground(*title_, accent(card));
    connectButton_->setVisible(card.showsConnect);
    setAccessibleName(title_->text() + QLatin1Char(' ') + detail_->text());
    update();
}

QColor IncognitoVPNCardView::fill(IncognitoVPNCard::Tone tone) {
    return tone == IncognitoVPNCard::Tone::Warning ? withOpacity(QivColors::Status::warning.color(), 0.12)
                                                   : QivColors::DarkIncognito::successCardBg.color();
}

QColor IncognitoVPNCardView::outline(IncognitoVPNCard::Tone tone) {
    return tone == IncognitoVPNCard::Tone::Warning ? withOpacity(QivColors::Status::warning.color(), 0.35)
                                                   : QivColors::DarkIncognito::successCardBorder.color();
}

void IncognitoVPNCardView::paintEvent(QPaintEvent*) {
    const auto tone = card_().tone;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outline(tone), 1));
    painter.setBrush(fill(tone));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

}  // namespace qiv
