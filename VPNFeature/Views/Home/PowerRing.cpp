#include "VPNFeature/Views/Home/PowerRing.h"
#include "VPNFeature/Presentation/VPNHomePresentation.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Views/Home/ConnectingRingStroke.h"
#include "VPNFeature/Views/Home/PowerButton.h"
#include "VPNFeature/Views/Home/RingPainting.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace qiv {

namespace {

using Kind = VPNConnectionPhase::Kind;
using Look = PowerRing::Look;

std::array<QivColorToken, 3> waves(Look look) {
    namespace C = QivColors::Components;
    switch (look) {
        case Look::Idle: return {C::PowerRingIdle::wave4, C::PowerRingIdle::wave3, C::PowerRingIdle::wave2};
        case Look::Busy:
            return {C::PowerRingConnecting::wave4, C::PowerRingConnecting::wave3, C::PowerRingConnecting::wave2};
        case Look::Connected:
            return {C::PowerRingConnected::wave4, C::PowerRingConnected::wave3, C::PowerRingConnected::wave2};
        case Look::Disconnecting:
            return {C::PowerRingDisconnecting::wave4, C::PowerRingDisconnecting::wave3,
                    C::PowerRingDisconnecting::wave2};
    }
    return {};
}

QRectF centred(const QRectF& bounds, double diameter) {
    return {bounds.center().x() - diameter / 2, bounds.center().y() - diameter / 2, diameter, diameter};
}

}  // namespace

PowerRing::PowerRing(VPNConnectionModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    button_ = new PowerButton(this);
    connect(button_, &QAbstractButton::clicked, this, [this] { model_.toggleConnection(); });
    setOuterDiameter(VPNMetrics::ringDiameters.outer);
    follow();
    connect(&model_, &VPNConnectionModel::changed, this, &PowerRing::follow);
}

VPNMetrics::RingDiameters PowerRing::diametersFor(double outer) {
    const auto& full = VPNMetrics::ringDiameters;
    outer = std::clamp(outer, VPNMetrics::ringMinimumOuter, full.outer);
    const double share = (outer - full.first) / (full.outer - full.first);
    return {outer, full.first + (full.third - full.first) * share, full.first + (full.second - full.first) * share,
            full.first, full.button};
}

void PowerRing::setOuterDiameter(double outer) {
    outer = std::clamp(outer, VPNMetrics::ringMinimumOuter, VPNMetrics::ringDiameters.outer);
    const int side = int(std::round(outer));
    if (size() == QSize(side, side)) return;
    setFixedSize(side, side);
    placeInner();
    update();
}

void PowerRing::placeInner() {
    const QRectF bounds(rect());
    button_->setGeometry(centred(bounds, VPNMetrics::ringDiameters.button).toRect());
    if (connecting_) connecting_->setGeometry(centred(bounds, VPNMetrics::ringDiameters.first).toRect());
}

PowerRing::Look PowerRing::lookOf(const VPNConnectionModel& model) {
    switch (model.state().phase.kind()) {
        case Kind::Idle: return Look::Idle;
        case Kind::Connected: return Look::Connected;
        case Kind::Disconnecting: return Look::Disconnecting;
        default: return Look::Busy;
    }
}

void PowerRing::follow() {
    look_ = lookOf(model_);
    if (look_ == Look::Busy && !connecting_) {
        connecting_ = new ConnectingRingStroke(this);
        placeInner();
        connecting_->stackUnder(button_);
        connecting_->show();
    } else if (look_ != Look::Busy && connecting_) {
        delete std::exchange(connecting_, nullptr);
    }
    const bool disconnecting = look_ == Look::Disconnecting;
    button_->set(look_ == Look::Connected ? QStringLiteral("lock.shield") : QStringLiteral("power"),
                 VPNHomePresentation::buttonTitle(model_.state()), disconnecting);
    button_->setAccessibleName(VPNHomePresentation::buttonAccessibilityLabel(model_.state()));
    button_->setEnabled(VPNHomePresentation::canPressButton(model_.state(), model_.isRateLimited()));
    update();
}

void PowerRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const VPNMetrics::RingDiameters d = diametersFor(width());
    const std::array<QivColorToken, 3> colours = waves(look_);
    const std::array<double, 3> diameters{d.outer, d.third, d.second};
    painter.setPen(Qt::NoPen);
    for (size_t i = 0; i < 3; ++i) {
        painter.setBrush(colours[i].color());
        painter.drawEllipse(centred(bounds, diameters[i]));
    }
    const QRectF first = centred(bounds, d.first);
    namespace C = QivColors::Components;
    switch (look_) {
        case Look::Idle: strokeRing(painter, first, C::PowerRingIdle::wave1Stroke.color(), 1.5); break;
        case Look::Connected:
            strokeRing(painter, first, QBrush(gradientIn(C::PowerRingConnected::wave1Stroke(), first)), 3.5);
            break;
        case Look::Disconnecting:
            strokeRing(painter, first, C::PowerRingDisconnecting::wave1Stroke.color(), 1.5);
            break;
        case Look::Busy: break;  // the connecting ring draws itself
    }
}

}  // namespace qiv
