#pragma once

#include <QtWidgets/QAbstractButton>

namespace qiv {

// The round button in the middle of the power ring: a symbol over a short
// text on a gradient disc 156 wide; only the disc takes clicks.
class PowerButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PowerButton(QWidget* parent = nullptr);

    // "power" or "lock.shield"; the disconnecting fill or the brand gradient.
    void set(QString symbol, QString title, bool disconnectingFill);
    const QString& symbol() const { return symbol_; }
    bool hasDisconnectingFill() const { return disconnectingFill_; }

    static constexpr double symbolSize = 34;
    static constexpr double spacing = 6;

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    bool disconnectingFill_ = false;
};

}  // namespace qiv
