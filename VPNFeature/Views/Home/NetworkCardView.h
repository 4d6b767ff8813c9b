#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "VPNFeature/Presentation/NetworkRow.h"

#include <QtWidgets/QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace qiv {

class CardHeader;
class VPNConnectionModel;
class VPNNodeChoiceModel;

// "当前网络": the network rows of both models (key on the left, the value in its
// tone's colour on the right), the hint while not connected, and "刷新",
// which fetches the exit IP again and is enabled only while connected and no
// fetch runs. The rows and the hint are the presentation's; the card lays them out.
// Paints its fill; its shadow comes from the widget that lays it out.
class NetworkCardView : public QWidget {
    Q_OBJECT

public:
    explicit NetworkCardView(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, QWidget* parent = nullptr);

    CardHeader* header() const { return header_; }
    const std::vector<NetworkRow>& rows() const { return rows_; }
    // Key and value label of each row, in order.
    std::vector<std::pair<QLabel*, QLabel*>> rowLabels() const;
    // None while the hint is not shown.
    QLabel* hint() const;

    static QivColorToken valueColour(NetworkRow::Tone tone);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    VPNConnectionModel& connection_;
    VPNNodeChoiceModel& nodeChoice_;
    CardHeader* header_;
    QVBoxLayout* rowsBox_;
    QLabel* hint_;
    std::vector<NetworkRow> rows_;
    bool built_ = false;
};

}  // namespace qiv
