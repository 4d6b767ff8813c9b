#include "VPNFeature/Views/Speedtest/SpeedtestUnavailableView.h"

#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Common/VPNLabel.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {

constexpr int symbolSize = 30;

// The card behind the notice.
class UnavailableCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QivCardSurface{SpeedtestUnavailableView::cardRadius, QivColors::Background::card}.paint(painter,
                                                                                                QRectF(rect()));
    }
};

}  // namespace

SpeedtestUnavailableView::SpeedtestUnavailableView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vpn.speedtestUnavailable"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new UnavailableCard(this);
    outer->addWidget(card);
    auto* stack = new QVBoxLayout(card);
    stack->setSpacing(10);
    stack->addStretch(1);
    auto* symbol = new QLabel(card);
    symbol->setPixmap(QivSymbol::pixmap(u"speedometer", QivColors::Icon::tertiary, QSize(symbolSize, symbolSize),
                                        devicePixelRatioF()));
    symbol->setFixedSize(symbolSize, symbolSize);
    stack->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* label = makeVPNLabel(QString::fromUtf8(VPNStrings::speedtestUnavailable), QivTypography::cardTitle,
                               QivColors::Text::primary, card, Qt::AlignCenter);
    label->setObjectName(QStringLiteral("vpn.speedtestUnavailable.text"));
    stack->addWidget(label);
    stack->addStretch(1);
    setAccessibleName(label->text());
}

QString SpeedtestUnavailableView::text() const {
    return findChild<QLabel*>(QStringLiteral("vpn.speedtestUnavailable.text"))->text();
}

}  // namespace qiv
