#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "VPNFeature/Presentation/NodeListPresentation.h"

#include <QtWidgets/QWidget>

#include <array>
#include <optional>

namespace qiv {

// A latency as three signal bars and "42ms", in the colour of its tone: good
// lights three bars, fair two, poor one, unknown none and reads "--".
// One accessibility element with a spoken label.
class LatencyLabel : public QWidget {
    Q_OBJECT

public:
    using LatencyTone = NodeListPresentation::LatencyTone;

    explicit LatencyLabel(std::optional<long long> ms, QWidget* parent = nullptr);

    std::optional<long long> ms() const { return ms_; }
    void setMs(std::optional<long long> ms);

    LatencyTone tone() const { return NodeListPresentation::latencyTone(ms_); }
    QString text() const;
    // Bar i's colour, left to right.
    std::array<QivColorToken, 3> barColours() const;
    int litBars() const;

    // The colour of a latency tone, shared with the node screens.
    static QivColorToken colour(LatencyTone tone);

    static constexpr double barWidth = 3;
    static constexpr double barSpacing = 1.5;
    static constexpr double barRadius = 1;
    static constexpr double spacing = 5;
    static constexpr double barHeight(int index) { return 5 + 3 * index; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<long long> ms_;
};

}  // namespace qiv
