#pragma once

#include "VPNFeature/Presentation/SpeedtestFormat.h"

#include <QtWidgets/QWidget>

namespace qiv {

// One line of the speed-test history, 52 high under a divider: the server's
// name over the time and connection, each on one line, and at the trailing
// edge the speeds with equally wide digits in the row's tone. Drawn, so that
// it is one element for accessibility.
class HistoryRowView : public QWidget {
    Q_OBJECT

public:
    explicit HistoryRowView(SpeedtestHistoryRow row, QWidget* parent = nullptr);

    const SpeedtestHistoryRow& row() const { return row_; }
    void setRow(SpeedtestHistoryRow row);

    // What is drawn of the title and subtitle at the current width.
    QString shownTitle() const;
    QString shownSubtitle() const;

    static constexpr double spacing = 8;
    static constexpr double leastGap = 6;
    static constexpr double dividerHeight = 1;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double textsWidth() const;

    SpeedtestHistoryRow row_;
};

}  // namespace qiv
