#include "VPNFeature/Views/Home/HeroCard.h"
#include "VPNFeature/Presentation/VPNHomePresentation.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "DomainKit/VPN/ProtectionScope.h"
#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/Views/Home/FeatureRow.h"
#include "VPNFeature/Views/Home/ModeLabel.h"
#include "VPNFeature/Views/Home/NodePillView.h"
#include "VPNFeature/Views/Home/PowerRing.h"
#include "VPNFeature/Views/Kit/MonospacedDigits.h"
#include "VPNFeature/Views/Kit/StatusPillView.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

using Kind = VPNConnectionModel::Phase::Kind;

QString modeLabelOf(ProtectionScope scope) {
    const std::string_view label = textsOf(scope).modeLabel;
    return QString::fromUtf8(label.data(), qsizetype(label.size()));
}

QivColorToken detailColour(const VPNConnectionModel& model) {
    if (VPNHomePresentation::detailIsError(model.state())) return QivColors::Text::danger;
    if (model.state().phase.is(Kind::Connected)) return QivColors::Text::success;
    return QivColors::Text::secondary;
}

// The timer's digits each take the widest digit's width, so the text does
// not shift as it counts.
class MonospacedDigitsLabel final : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override {
        return {int(std::ceil(MonospacedDigits::width(font(), text()))), QLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        MonospacedDigits::draw(painter, QRectF(rect()), Qt::AlignCenter, text());
    }
};

}  // namespace

HeroCard::HeroCard(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, QWidget* parent)
    : QWidget(parent), connection_(connection), nodeChoice_(nodeChoice) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QivCardSurface::attach(*this, VPNMetrics::heroRadius);
    auto* stack = new QVBoxLayout(this);
    const int padding = int(VPNMetrics::heroPadding);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(0);

    auto* headerRow = new QWidget(this);
    headerRow->setFixedHeight(int(headerHeight));
    auto* header = new QHBoxLayout(headerRow);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    pill_ = new StatusPillView(VPNHomePresentation::pillText(connection_.state()),
                               VPNHomePresentation::pillTone(connection_.state()), headerRow);
    pill_->setObjectName(QStringLiteral("vpn.statusPill"));
    mode_ = new ModeLabel(modeLabelOf(connection_.state().scope), headerRow);
    header->addWidget(pill_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addSpacing(12);
    header->addWidget(mode_, 0, Qt::AlignVCenter);
    stack->addWidget(headerRow);

    stack->addSpacing(minimumGap);
    stack->addStretch(1);
    ring_ = new PowerRing(connection_, this);
    stack->addWidget(ring_, 0, Qt::AlignHCenter);

    stack->addSpacing(ringToTimer);
    timer_ = new MonospacedDigitsLabel(this);
    timer_->setObjectName(QStringLiteral("vpn.timer"));
    timer_->setAccessibleName(QStringLiteral("连接时长"));
    timer_->setAlignment(Qt::AlignCenter);
    qivTextStyle(*timer_, QivTypography::display);
    stack->addWidget(timer_);
    stack->addSpacing(timerToDetail);
    detail_ = new QLabel(this);
    detail_->setObjectName(QStringLiteral("vpn.detail"));
    detail_->setTextFormat(Qt::PlainText);
    detail_->setAlignment(Qt::AlignCenter);
    detail_->setWordWrap(true);
    qivTextStyle(*detail_, QivTypography::caption);
    // At most two lines.
    detail_->setMaximumHeight(int(2 * QivTypography::caption.lineHeight));
    stack->addWidget(detail_);

    stack->addSpacing(detailToPill);
    nodePill_ = new NodePillView(connection_, nodeChoice_, this);
    // It cannot draw beyond itself: its shadow falls on the card.
    QivCardSurface::attachShadow(*nodePill_, VPNMetrics::nodePillHeight / 2, QivShadows::card());
    stack->addWidget(nodePill_, 0, Qt::AlignHCenter);

    stack->addSpacing(minimumGap);
    stack->addStretch(1);
    features_ = new FeatureRow(connection_, nodeChoice_, this);
    stack->addWidget(features_);

    ticker_ = new QTimer(this);
    ticker_->setInterval(1000);
    connect(ticker_, &QTimer::timeout, this, &HeroCard::tick);
    ticker_->start();
    follow();
    connect(&connection_, &VPNConnectionModel::changed, this, &HeroCard::follow);
    connect(&nodeChoice_, &VPNNodeChoiceModel::changed, this, &HeroCard::follow);
}

double HeroCard::ringOuterFor(double cardHeight, double rest) {
    return std::clamp(std::floor(cardHeight - rest), VPNMetrics::ringMinimumOuter, VPNMetrics::ringDiameters.outer);
}

double HeroCard::heightBesideRing() const {
    return 2 * VPNMetrics::heroPadding + headerHeight + 2 * minimumGap + ringToTimer + timer_->sizeHint().height() +
           timerToDetail + detail_->maximumHeight() + detailToPill + nodePill_->sizeHint().height() +
           features_->sizeHint().height();
}

void HeroCard::fitRing() {
    ring_->setOuterDiameter(ringOuterFor(height(), heightBesideRing()));
}

void HeroCard::resizeEvent(QResizeEvent* event) {
    fitRing();
    QWidget::resizeEvent(event);
}

void HeroCard::follow() {
    pill_->set(VPNHomePresentation::pillText(connection_.state()), VPNHomePresentation::pillTone(connection_.state()));
    mode_->setLabel(modeLabelOf(connection_.state().scope));
    detail_->setText(VPNHomePresentation::detailText(connection_.state(), nodeChoice_.state()));
    qivForeground(*detail_, detailColour(connection_));
    tick();
}

void HeroCard::tick() {
    timer_->setText(VPNHomePresentation::timerText(connection_.state(), connection_.displayNow()));
    qivForeground(*timer_, VPNHomePresentation::timerIsMuted(connection_.state()) ? QivColors::Text::tertiary
                                                                                  : QivColors::Text::primary);
}

}  // namespace qiv
