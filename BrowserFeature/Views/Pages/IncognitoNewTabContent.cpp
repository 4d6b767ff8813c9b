#include "BrowserFeature/Views/Pages/IncognitoNewTabContent.h"

#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Pages/IncognitoVPNCardView.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {

QLabel* incognitoNewTabContentText(const QString& content, const QivTextStyle& style, QivColorToken colour,
                                   QWidget* parent) {
    auto* label = new QLabel(content, parent);
    label->setTextFormat(Qt::PlainText);
    // Wraps rather than widen the column past a narrow window.
    label->setWordWrap(true);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    return label;
}

QLabel* symbol(const QString& name, QivColorToken colour, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(QivSymbol::pixmap(name, colour, QSize(size, size), label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

// A rounded panel of the palette, outlined by its divider.
class Panel : public QWidget {
public:
    Panel(const BrowserPalette& palette, QWidget* parent) : QWidget(parent), palette_(palette) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette_.divider.color(), 1));
        painter.setBrush(palette_.panelBackground.color());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
    }

private:
    const BrowserPalette& palette_;
};

QWidget* infoCard(const QString& icon, QivColorToken iconColour, const QString& title, const QStringList& lines,
                  const BrowserPalette& palette, QWidget* parent) {
    auto* card = new Panel(palette, parent);
    card->setMinimumHeight(115);
    card->setAccessibleName(title + QLatin1Char(' ') + lines.join(QLatin1Char(' ')));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    QLabel* mark = symbol(icon, iconColour, 13, card);
    mark->setObjectName(QStringLiteral("infoCardIcon"));
    header->addWidget(mark);
    header->addWidget(incognitoNewTabContentText(title, QivTypography::bodyMedium, palette.textPrimary, card));
    header->addStretch();
    column->addLayout(header);
    auto* list = new QVBoxLayout;
    list->setSpacing(2);
    for (const auto& line : lines)
        list->addWidget(incognitoNewTabContentText(QStringLiteral("· ") + line, QivTypography::caption,
                                                   palette.textTertiary, card));
    column->addLayout(list);
    column->addStretch();
    return card;
}

// The eyeglasses in a badge circle outlined by the divider.
class HeroIcon : public QWidget {
public:
    HeroIcon(const BrowserPalette& palette, QWidget* parent) : QWidget(parent), palette_(palette) {
        setFixedSize(72, 72);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette_.divider.color(), 1));
        painter.setBrush(palette_.badgeBackground.color());
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.drawPixmap(QPointF(21, 21), QivSymbol::pixmap(QStringLiteral("eyeglasses"), palette_.textPrimary,
                                                              QSize(30, 30), devicePixelRatioF()));
    }

private:
    const BrowserPalette& palette_;
};

}  // namespace

IncognitoNewTabContent::IncognitoNewTabContent(BrowserSession& session, const BrowserPalette& palette, QWidget* parent)
    : QScrollArea(parent), vpnCard_(nullptr) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette colours = this->palette();
    colours.setColor(QPalette::Window, palette.chromeBackground.color());
    colours.setColor(QPalette::Base, palette.chromeBackground.color());
    setPalette(colours);
    viewport()->setAutoFillBackground(true);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(24, 0, 24, 0);
    auto* columnHost = new QWidget(content);
    columnHost->setMaximumWidth(maxColumnWidth);
    outer->addStretch();
    outer->addWidget(columnHost, 100);
    outer->addStretch();
    auto* column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 56, 0, 32);
    column->setSpacing(0);

    column->addWidget(new HeroIcon(palette, columnHost), 0, Qt::AlignHCenter);
    column->addSpacing(18);
    auto* title = incognitoNewTabContentText(BrowserStrings::incognitoTitle(), QivTypography::headline,
                                             palette.textPrimary, columnHost);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(18);
    auto* explanation = incognitoNewTabContentText(BrowserStrings::incognitoIntro(), QivTypography::body,
                                                   palette.textSecondary, columnHost);
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignHCenter);
    column->addWidget(explanation);
    column->addSpacing(24);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(14);
    cards->addWidget(infoCard(QStringLiteral("checkmark.circle"), QivColors::DarkIncognito::infoIcon,
                              BrowserStrings::incognitoNotSavedTitle(),
                              {BrowserStrings::incognitoNotSavedHistory(), BrowserStrings::incognitoNotSavedCookies(),
                               BrowserStrings::incognitoNotSavedForms()},
                              palette, columnHost),
                     1, Qt::AlignTop);
    cards->addWidget(infoCard(QStringLiteral("eye"), QivColors::DarkIncognito::warningIcon,
                              BrowserStrings::incognitoStillSeenTitle(),
                              {BrowserStrings::incognitoStillSeenSites(), BrowserStrings::incognitoStillSeenEmployer(),
                               BrowserStrings::incognitoStillSeenProvider()},
                              palette, columnHost),
                     1, Qt::AlignTop);
    column->addLayout(cards);
    column->addSpacing(18);
    vpnCard_ = new IncognitoVPNCardView([&session] { return session.state().vpnStatus.incognitoCard(); },
                                        [&session] {
                                            if (session.actions().connectVPN) session.actions().connectVPN();
                                        },
                                        palette, columnHost);
    column->addWidget(vpnCard_);
    column->addSpacing(18);
    auto* cookies = new QWidget(columnHost);
    cookies->setAccessibleName(BrowserStrings::incognitoThirdPartyCookies());
    auto* cookieRow = new QHBoxLayout(cookies);
    cookieRow->setContentsMargins(0, 0, 0, 0);
    cookieRow->setSpacing(10);
    cookieRow->addWidget(symbol(QStringLiteral("hand.raised"), palette.iconTertiary, 13, cookies));
    cookieRow->addWidget(incognitoNewTabContentText(BrowserStrings::incognitoThirdPartyCookies(), QivTypography::body,
                                                    palette.icon, cookies),
                         1);
    column->addWidget(cookies);
    column->addSpacing(8);
    auto* footnote = incognitoNewTabContentText(BrowserStrings::incognitoFootnote(), QivTypography::caption,
                                                palette.textTertiary, columnHost);
    footnote->setWordWrap(true);
    column->addWidget(footnote);
    column->addStretch();
    setWidget(content);

    connect(&session, &BrowserSession::vpnStatusChanged, vpnCard_, &IncognitoVPNCardView::refresh);
    connect(&session, &BrowserSession::changed, vpnCard_, &IncognitoVPNCardView::refresh);
}

}  // namespace qiv
