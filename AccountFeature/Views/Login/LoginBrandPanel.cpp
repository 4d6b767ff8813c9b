#include "AccountFeature/Views/Login/LoginBrandPanel.h"

#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBrandLogo.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {

// The globe on two translucent discs, with a shield badge at its lower right.
class LoginIllustration final : public QWidget {
public:
    static constexpr double outer = 220;
    static constexpr double inner = 150;
    static constexpr int globe = 92;
    static constexpr double globeOpacity = 0.9;
    static constexpr int badge = 26;
    static constexpr int badgeInset = 10;
    static constexpr QPointF badgeOffset{78, 54};

    explicit LoginIllustration(QWidget* parent) : QWidget(parent) {
        setFixedHeight(int(outer));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QivColors::Overlay::white12.color());
        painter.drawEllipse(centre, outer / 2, outer / 2);
        painter.setBrush(QivColors::Overlay::white18.color());
        painter.drawEllipse(centre, inner / 2, inner / 2);
        const qreal ratio = devicePixelRatioF();
        painter.setOpacity(globeOpacity);
        painter.drawPixmap(centre - QPointF(globe, globe) / 2,
                           QivSymbol::pixmap(u"globe.asia.australia.fill", QivColors::Icon::onPrimary,
                                             QSize(globe, globe), ratio));
        painter.setOpacity(1);
        const double side = badge + 2 * badgeInset;
        const QRectF plate(centre + badgeOffset - QPointF(side, side) / 2, QSizeF(side, side));
        painter.fillRect(plate, QivColors::Background::card.color());
        painter.drawPixmap(plate.topLeft() + QPointF(badgeInset, badgeInset),
                           QivSymbol::pixmap(u"checkmark.shield.fill", QivColors::Text::success, QSize(badge, badge),
                                             ratio));
    }
};

}  // namespace

LoginBrandPanel::LoginBrandPanel(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, 0, inset, inset);
    column->setSpacing(0);
    column->addSpacing(topSpace);
    logo_ = new QivBrandLogo(logoSize, this);
    column->addWidget(logo_, 0, Qt::AlignLeft);
    column->addSpacing(minimumGap);
    column->addStretch(1);
    illustration_ = new LoginIllustration(this);
    column->addWidget(illustration_);
    column->addSpacing(minimumGap);
    column->addStretch(1);
    slogan_ = makeAccountLabel(AccountStrings::brandSlogan(), QivTypography::headline, QivColors::Text::onPrimary, this);
    column->addWidget(slogan_, 0, Qt::AlignLeft);
}

void LoginBrandPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QivGradients::primaryVivid().linearGradient());
}

}  // namespace qiv
