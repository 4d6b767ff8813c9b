#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Views/QivShrinkingLabel.h"
#include "VPNFeature/Presentation/SpeedtestFormat.h"

#include <QtWidgets/QWidget>

namespace qiv {

// One figure above the dial: its label over its value, at the leading edge
// and centred vertically on a tile coloured by the emphasis. The value keeps
// its digits equally wide and stays on one line, shrinking to 80 % before it
// is cut. Drawn, so that it is one element for accessibility. Blocks in a
// row share its width and fill its height.
class MetricBlock : public QWidget {
    Q_OBJECT

public:
    explicit MetricBlock(SpeedtestMetric metric, QWidget* parent = nullptr);

    const SpeedtestMetric& shownMetric() const { return metric_; }
    void setMetric(SpeedtestMetric metric);

    static QivColorToken labelColour(const SpeedtestMetric& metric);
    static QivColorToken valueColour(const SpeedtestMetric& metric);
    static QivColorToken fill(SpeedtestMetric::Emphasis emphasis);
    // The value as drawn in a width: its font and its text (the whole text
    // while it fits, with its digits equally wide).
    static QivShrinkingLabel::Fit shownValue(const QString& value, int width);

    static constexpr double padding = 12;
    static constexpr double spacing = 2;
    static constexpr double radius = 14;
    static constexpr double minimumValueScale = 0.8;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SpeedtestMetric metric_;
};

}  // namespace qiv
