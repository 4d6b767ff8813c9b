#pragma once

#include "VPNFeature/Presentation/SpeedtestHistoryList.h"

#include <QtWidgets/QWidget>

class QLabel;

namespace qiv {

class HistoryListView;
class SpeedtestModel;
class QivButton;

// "测速记录": the last tests kept on this computer, newest first, one line
// each in a list (over its item model) that scrolls inside the card, and "清空" (disabled while a
// test runs) to ask for the confirmation; before the first test, a note that
// results are kept here. The rows are worded again at the model's clock on
// every change and whenever the model says the history aged. On the card
// colour with the side radius; its shadow comes from whoever lays it out.
// The model must outlive the card. Main thread.
class HistoryCard : public QWidget {
    Q_OBJECT

public:
    explicit HistoryCard(SpeedtestModel& model, QWidget* parent = nullptr);
    ~HistoryCard() override;

    QivButton* clearButton() const { return clear_; }
    QLabel* emptyLabel() const { return empty_; }
    HistoryListView* rowsArea() const { return rowsArea_; }
    const SpeedtestHistoryList& rows() const { return rows_; }

    static constexpr double padding = 18;
    static constexpr double headerHeight = 28;
    static constexpr double emptyTop = 12;
    static constexpr double disabledOpacity = 0.4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    SpeedtestModel& model_;
    QivButton* clear_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* emptyPane_ = nullptr;
    SpeedtestHistoryList rows_;
    HistoryListView* rowsArea_ = nullptr;
};

}  // namespace qiv
