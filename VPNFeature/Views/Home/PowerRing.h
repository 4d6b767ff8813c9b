#pragma once

#include "VPNFeature/Views/Kit/VPNMetrics.h"

#include <QtWidgets/QWidget>

namespace qiv {

class ConnectingRingStroke;
class PowerButton;
class VPNConnectionModel;

// The power ring, 280 square: three wave discs in the phase's colours, the
// ring stroke (the turning connecting ring while busy) and the power button
// in the middle, which toggles the connection. A low card may give it less
// room (setOuterDiameter): the waves draw closer together down to the first
// ring's stroke; the ring stroke and the button keep their size. Draws from
// the model and follows `changed`.
class PowerRing : public QWidget {
    Q_OBJECT

public:
    // What the ring looks like, by phase.
    enum class Look { Idle, Busy, Connected, Disconnecting };

    explicit PowerRing(VPNConnectionModel& model, QWidget* parent = nullptr);

    Look look() const { return look_; }
    PowerButton* button() const { return button_; }
    // Exists only while the look is Busy.
    ConnectingRingStroke* connectingRing() const { return connecting_; }

    static Look lookOf(const VPNConnectionModel& model);

    // Clamped between VPNMetrics' minimum and its full 280; the widget is
    // that square.
    void setOuterDiameter(double outer);
    // The layers for an outer wave of `outer`: the two inner waves keep
    // their share of the halo between the first ring and the outer wave.
    static VPNMetrics::RingDiameters diametersFor(double outer);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void placeInner();

    VPNConnectionModel& model_;
    PowerButton* button_;
    ConnectingRingStroke* connecting_ = nullptr;
    Look look_ = Look::Idle;
};

}  // namespace qiv
