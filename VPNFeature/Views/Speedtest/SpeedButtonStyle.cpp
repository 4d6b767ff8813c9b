#include "VPNFeature/Views/Speedtest/SpeedButtonStyle.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "VPNFeature/Views/Speedtest/SpeedtestMetrics.h"

namespace qiv {

namespace {

constexpr double speedButtonRadius = SpeedtestMetrics::buttonSize.height() / 2;

}  // namespace

QivButtonStyle SpeedButtonStyle::start() {
    QivButtonStyle style = QivButtonStyle::primary(SpeedtestMetrics::buttonSize.height());
    style.radius = speedButtonRadius;
    style.shadow = QivShadows::card();
    style.shapeTakesClicks = true;
    return style;
}

QivButtonStyle SpeedButtonStyle::stop() {
    QivButtonStyle style = QivButtonStyle::secondary(SpeedtestMetrics::buttonSize.height());
    style.text = QivTypography::button;
    style.radius = speedButtonRadius;
    style.outline = QivColors::Background::brandTintStrong;
    style.pressedOpacity = 0.85;
    style.shapeTakesClicks = true;
    return style;
}

QivButton* makeSpeedButton(QWidget* parent) {
    auto* button = new QivButton(QString(), SpeedButtonStyle::start(), parent);
    button->setObjectName(QStringLiteral("speedtest.action"));
    button->setFixedWidth(int(SpeedtestMetrics::buttonSize.width()));
    return button;
}

}  // namespace qiv
