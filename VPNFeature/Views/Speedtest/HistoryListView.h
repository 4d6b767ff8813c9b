#pragma once

#include "VPNFeature/Presentation/SpeedtestHistoryList.h"

#include <QtWidgets/QListView>

namespace qiv {

// The speed-test history list over its item model. Each line is 52 high
// under a divider: the server's name over the time and connection, each on
// one line and elided, and at the trailing edge the speeds with equally wide
// digits in the line's tone. The list scrolls by pixel inside its owner and
// selects nothing. The model must outlive the view.
class HistoryListView final : public QListView {
    Q_OBJECT

public:
    explicit HistoryListView(SpeedtestHistoryList& model, QWidget* parent = nullptr);

    SpeedtestHistoryList& listModel() const { return model_; }

    static constexpr double spacing = 8;
    static constexpr double leastGap = 6;
    static constexpr double dividerHeight = 1;

    // What is drawn of a line's title and subtitle at a width.
    static QString shownTitle(const SpeedtestHistoryRow& row, double width);
    static QString shownSubtitle(const SpeedtestHistoryRow& row, double width);

private:
    SpeedtestHistoryList& model_;
};

}  // namespace qiv
