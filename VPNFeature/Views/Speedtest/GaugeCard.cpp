#include "VPNFeature/Views/Speedtest/GaugeCard.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "VPNFeature/Presentation/SpeedtestDisplay.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Kit/MonospacedDigits.h"
#include "VPNFeature/Views/Kit/PageKeys.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"
#include "VPNFeature/Views/Speedtest/MetricBlock.h"
#include "VPNFeature/Views/Speedtest/SpeedButtonStyle.h"
#include "VPNFeature/Views/Speedtest/SpeedGauge.h"
#include "VPNFeature/Views/Speedtest/SpeedtestMetrics.h"
#include "VPNFeature/Views/Speedtest/SpeedtestToneColour.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <cmath>

namespace qiv {

namespace {

const QString gaugeCardUnit = QStringLiteral("Mbps");

}  // namespace

// The reading and its unit on one baseline, centred; one element for accessibility.
class GaugeCard::Readout final : public QWidget {
public:
    explicit Readout(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("speedtest.readout"));
        setFixedHeight(int(GaugeCard::readoutHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        set(SpeedtestFormat::readout(0), false);
    }

    void set(const QString& text, bool active) {
        if (text == text_ && active == active_) return;
        text_ = text;
        active_ = active;
        setAccessibleName(text_ + QLatin1Char(' ') + gaugeCardUnit);
        update();
    }

    const QString& text() const { return text_; }
    bool isActive() const { return active_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont number = QivTypography::display.font();
        const QFont unit = QivTypography::cardTitle.font();
        const double numberWidth = MonospacedDigits::width(number, text_);
        const double unitWidth = QFontMetricsF(unit).horizontalAdvance(gaugeCardUnit);
        const double left = (width() - numberWidth - GaugeCard::readoutSpacing - unitWidth) / 2;
        // The number's line fills the row; the unit sits on its baseline.
        const QFontMetricsF numberMetrics(number);
        const double baseline = (height() - numberMetrics.height()) / 2 + numberMetrics.ascent();
        painter.setFont(number);
        qivForeground(painter, active_ ? QivColors::Text::primary : QivColors::Text::tertiary);
        MonospacedDigits::draw(painter, QRectF(left, 0, numberWidth, height()), Qt::AlignLeft, text_);
        painter.setFont(unit);
        qivForeground(painter, QivColors::Text::tertiary);
        painter.drawText(QPointF(left + numberWidth + GaugeCard::readoutSpacing, baseline), gaugeCardUnit);
    }

private:
    QString text_;
    bool active_ = true;
};

GaugeCard::GaugeCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("speedtest.gaugeCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The fill under the button's shadow.
    QivCardSurface::attach(*this, VPNMetrics::heroRadius);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(int(padding), int(padding), int(padding), int(padding));
    stack->setSpacing(0);

    auto* metricRow = new QHBoxLayout;
    metricRow->setSpacing(int(metricSpacing));
    for (const SpeedtestMetric& metric : SpeedtestDisplay::metrics(SpeedtestModelState{})) {
        auto* block = new MetricBlock(metric, this);
        block->setFixedHeight(int(SpeedtestMetrics::statHeight));
        metricRow->addWidget(block, 1);
        metrics_.push_back(block);
    }
    stack->addLayout(metricRow);

    stack->addSpacing(int(spacing));
    gauge_ = new SpeedGauge(this);
    stack->addWidget(gauge_, 0, Qt::AlignHCenter);

    stack->addSpacing(int(spacing));
    readout_ = new Readout(this);
    stack->addWidget(readout_);

    stack->addSpacing(int(spacing));
    status_ = makeVPNLabel(QString(), QivTypography::caption, QivColors::Text::secondary, this, Qt::AlignCenter, true);
    status_->setObjectName(QStringLiteral("speedtest.status"));
    status_->setMaximumHeight(int(std::ceil(QFontMetricsF(status_->font()).lineSpacing() * statusLines)));
    stack->addWidget(status_);

    stack->addSpacing(int(spacing));
    button_ = makeSpeedButton(this);
    connect(button_, &QAbstractButton::clicked, this, &GaugeCard::primaryActionRequested);
    stack->addWidget(button_, 0, Qt::AlignHCenter);
    stack->addStretch(1);

    keys_ = new PageKeys(*this);
    keys_->add(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { Q_EMIT startRequested(); });

    setState(SpeedtestModelState{});
}

void GaugeCard::setState(const SpeedtestModelState& state) {
    const std::vector<SpeedtestMetric> metrics = SpeedtestDisplay::metrics(state);
    for (std::size_t i = 0; i < metrics.size() && i < metrics_.size(); ++i) metrics_[i]->setMetric(metrics[i]);
    gauge_->set(SpeedtestDisplay::needleMbps(state), SpeedtestDisplay::gaugeEndLabel(state));
    readout_->set(SpeedtestFormat::readout(SpeedtestDisplay::readingMbps(state)),
                  SpeedtestDisplay::readoutIsActive(state));
    status_->setText(SpeedtestDisplay::statusText(state));
    qivForeground(*status_, statusColour(SpeedtestDisplay::statusTone(state)));
    button_->setLabel(SpeedtestDisplay::buttonTitle(state));
    const QivButtonStyle look = SpeedButtonStyle::of(SpeedtestDisplay::buttonIsStop(state));
    if (look != button_->buttonStyle()) button_->setButtonStyle(look);
    update();
}

QivColorToken GaugeCard::statusColour(SpeedtestTone tone) {
    return speedtestToneColour(tone);
}

QWidget* GaugeCard::readout() const {
    return readout_;
}

QString GaugeCard::readoutText() const {
    return readout_->text();
}

bool GaugeCard::readoutIsActive() const {
    return readout_->isActive();
}

}  // namespace qiv
