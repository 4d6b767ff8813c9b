#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "VPNFeature/Presentation/SpeedtestFormat.h"
#include "VPNFeature/State/SpeedtestModelState.h"

#include <QtWidgets/QWidget>

#include <vector>

class QLabel;

namespace qiv {

class MetricBlock;
class PageKeys;
class QivButton;
class SpeedGauge;

// The main card of the speed-test page, top to bottom: the three metric
// blocks, the dial, the big readout, the status line and the start/stop
// button, on its card surface with the page radius, which casts the card
// shadow on its parent. Draws only what it is given (setState); the button asks
// for the model's main action, and Ctrl+R, over the window's own keys while
// the card is shown, asks for a start. Main thread.
class GaugeCard : public QWidget {
    Q_OBJECT

public:
    explicit GaugeCard(QWidget* parent = nullptr);

    void setState(const SpeedtestModelState& state);

    static QivColorToken statusColour(SpeedtestTone tone);

    const std::vector<MetricBlock*>& metricBlocks() const { return metrics_; }
    SpeedGauge* gauge() const { return gauge_; }
    QWidget* readout() const;
    QString readoutText() const;
    bool readoutIsActive() const;
    QLabel* statusLabel() const { return status_; }
    QivButton* button() const { return button_; }
    PageKeys* keys() const { return keys_; }

    static constexpr double padding = 24;
    static constexpr double spacing = 18;
    static constexpr double metricSpacing = 10;
    static constexpr double readoutHeight = 46;
    static constexpr double readoutSpacing = 6;
    static constexpr int statusLines = 2;

Q_SIGNALS:
    // The button: stop a running test, otherwise start one.
    void primaryActionRequested();
    // Ctrl+R: start a test (never stop one).
    void startRequested();

private:
    class Readout;

    std::vector<MetricBlock*> metrics_;
    SpeedGauge* gauge_ = nullptr;
    Readout* readout_ = nullptr;
    QLabel* status_ = nullptr;
    QivButton* button_ = nullptr;
    PageKeys* keys_ = nullptr;
};

}  // namespace qiv
