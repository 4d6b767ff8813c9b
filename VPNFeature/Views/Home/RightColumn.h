#pragma once

#include <QtWidgets/QWidget>

namespace qiv {

class FrequentNodesCard;
class NetworkCardView;
class VPNConnectionModel;
class VPNNodeChoiceModel;

// The home screen's side column: the network card, 174 high, then 16 below
// it the recent-places card, which takes the rest of the column's height
// (cut at the bottom when its rows want more) or, at its natural height, as
// much as it wants. Both cards cast their shadows on it.
class RightColumn : public QWidget {
    Q_OBJECT

public:
    explicit RightColumn(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, QWidget* parent = nullptr);

    NetworkCardView* networkCard() const { return network_; }
    FrequentNodesCard* frequentNodesCard() const { return frequent_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    NetworkCardView* network_;
    FrequentNodesCard* frequent_;
};

}  // namespace qiv
