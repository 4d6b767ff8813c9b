#pragma once

#include "VPNFeature/Presentation/FrequentNodeRow.h"

#include <QtWidgets/QAbstractButton>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace qiv {

class CardHeader;
class VPNNodeChoiceModel;

// One row of the recent-places card, 45 high: the flag badge, the title over
// the subtitle (one line each) and "当前" on the place in use. The whole row
// takes clicks.
class FrequentNodeButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit FrequentNodeButton(FrequentNodeRow row, QWidget* parent = nullptr);

    const FrequentNodeRow& row() const { return row_; }
    // None unless the row is the place in use.
    QLabel* currentTag() const { return current_; }

    static constexpr double rowHeight = 45;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FrequentNodeRow row_;
    QLabel* current_ = nullptr;
};

// "常用节点": the automatic choice and the places connected to before, each
// one click away, with "全部节点" to the node list and a hint while nothing
// is remembered. The rows and what a click does are the model's; rows that
// do not fit the height given are cut at the bottom. Paints its fill; its
// shadow comes from the widget that lays it out.
class FrequentNodesCard : public QWidget {
    Q_OBJECT

public:
    explicit FrequentNodesCard(VPNNodeChoiceModel& model, QWidget* parent = nullptr);

    CardHeader* header() const { return header_; }
    std::vector<FrequentNodeButton*> buttons() const;
    // None while the hint is not shown.
    QLabel* hint() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    VPNNodeChoiceModel& model_;
    CardHeader* header_;
    QVBoxLayout* rowsBox_;
    QWidget* hintGap_;
    QLabel* hint_;
    std::vector<FrequentNodeRow> rows_;
    bool built_ = false;
};

}  // namespace qiv
