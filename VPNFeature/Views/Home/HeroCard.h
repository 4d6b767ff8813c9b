#pragma once

#include <QtWidgets/QWidget>

class QLabel;
class QTimer;

namespace qiv {

class FeatureRow;
class ModeLabel;
class NodePillView;
class PowerRing;
class StatusPillView;
class VPNConnectionModel;
class VPNNodeChoiceModel;

// The home screen's large card: the status pill and the scope label, the
// power ring, the connection timer with the detail line, the node pill and
// the feature row, padded 24 on its card surface (radius 24), which casts its
// shadow on the widget that lays it out. The node pill's shadow falls on it.
// A card too low for the full ring gives the ring what is left once the rest
// has its room (ringOuterFor), so the halo never reaches the timer. Redrawn
// on either model's `changed`; the timer also once a second from the
// connection's clock.
class HeroCard : public QWidget {
    Q_OBJECT

public:
    explicit HeroCard(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, QWidget* parent = nullptr);

    StatusPillView* statusPill() const { return pill_; }
    ModeLabel* modeLabel() const { return mode_; }
    PowerRing* powerRing() const { return ring_; }
    QLabel* timerLabel() const { return timer_; }
    QLabel* detailLabel() const { return detail_; }
    NodePillView* nodePill() const { return nodePill_; }
    FeatureRow* featureRow() const { return features_; }
    // Ticks every second while the card exists.
    QTimer* secondTicker() const { return ticker_; }

    // Reads the timer again at the model's display clock.
    void tick();

    static constexpr double headerHeight = 33;
    // Between the ring and the timer, and the timer and the detail line; the
    // detail line and the node pill; the least room above the ring and below the pill.
    static constexpr int ringToTimer = 14;
    static constexpr int timerToDetail = 4;
    static constexpr int detailToPill = 16;
    static constexpr int minimumGap = 16;

    // The ring's outer diameter in a card `cardHeight` high whose other rows
    // (header, timer, detail line at its two lines, pill, feature row, gaps
    // and padding) take `rest`: the full ring when it fits, else what is
    // left, down to the ring's minimum.
    static double ringOuterFor(double cardHeight, double rest);
    // What the card's rows other than the ring take, at their tallest.
    double heightBesideRing() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void fitRing();

    VPNConnectionModel& connection_;
    VPNNodeChoiceModel& nodeChoice_;
    StatusPillView* pill_;
    ModeLabel* mode_;
    PowerRing* ring_;
    QLabel* timer_;
    QLabel* detail_;
    NodePillView* nodePill_;
    FeatureRow* features_;
    QTimer* ticker_;
};

}  // namespace qiv
