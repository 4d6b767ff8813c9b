#pragma once

#include <QtWidgets/QWidget>

#include <vector>

class QLabel;
class QScrollArea;

namespace qiv {

class HistoryRowView;
class SpeedtestModel;
class VPNButton;

// "测速记录": the last tests kept on this computer, newest first, one row
// each in a list that scrolls inside the card, and "清空" (disabled while a
// test runs) to ask for the confirmation; before the first test, a note that
// results are kept here. The rows are worded again at the model's clock on
// every change and whenever the model says the history aged. On the card
// colour with the side radius; its shadow comes from whoever lays it out.
// The model must outlive the card. Main thread.
class HistoryCard : public QWidget {
    Q_OBJECT

public:
    explicit HistoryCard(SpeedtestModel& model, QWidget* parent = nullptr);

    VPNButton* clearButton() const { return clear_; }
    QLabel* emptyLabel() const { return empty_; }
    QScrollArea* rowsArea() const { return rowsArea_; }
    const std::vector<HistoryRowView*>& rowViews() const { return rowViews_; }

    static constexpr double padding = 18;
    static constexpr double headerHeight = 28;
    static constexpr double emptyTop = 12;
    static constexpr double disabledOpacity = 0.4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    SpeedtestModel& model_;
    VPNButton* clear_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* emptyPane_ = nullptr;
    QScrollArea* rowsArea_ = nullptr;
    QWidget* rowsColumn_ = nullptr;
    std::vector<HistoryRowView*> rowViews_;
};

}  // namespace qiv
