#pragma once

#include <QtWidgets/QWidget>

namespace qiv {

// What the speed-test pages show while the VPN model has no speed test: the
// speedometer symbol over "网络测速暂不可用", centred on a card that takes all
// the room it is given. No input, no button. Main thread.
class SpeedtestUnavailableView : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardRadius = 24;

    explicit SpeedtestUnavailableView(QWidget* parent = nullptr);

    QString text() const;
};

}  // namespace qiv
