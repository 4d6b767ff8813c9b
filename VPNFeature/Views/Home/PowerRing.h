#pragma once

#include <QtWidgets/QWidget>

namespace qiv {

class ConnectingRingStroke;
class PowerButton;
class VPNConnectionModel;

// The power ring, 280 square: three wave discs in the phase's colours, the
// ring stroke (the turning connecting ring while busy) and the power button
// in the middle, which toggles the connection. Draws from the model and
// follows `changed`.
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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    VPNConnectionModel& model_;
    PowerButton* button_;
    ConnectingRingStroke* connecting_ = nullptr;
    Look look_ = Look::Idle;
};

}  // namespace qiv
