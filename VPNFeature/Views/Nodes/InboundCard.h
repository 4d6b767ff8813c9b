#pragma once

#include "VPNFeature/State/VPNNodeChoiceState.h"

#include <QtWidgets/QWidget>

class QLabel;

namespace qiv {

class QivButton;
class VPNNodeChoiceModel;

// "海外用户 · 回国线路": what the inbound lines are for, and a link to the
// province page. Holds nothing: the link's title is read again from the node
// choice on its `changed`. Paints its fill; its shadow comes from the widget
// that lays it out.
class InboundCard : public QWidget {
    Q_OBJECT

public:
    explicit InboundCard(VPNNodeChoiceModel& nodeChoice, QWidget* parent = nullptr);

    // "查看 31 个省份 →" by the catalogue's "CN" country, else "查看省份 →".
    static QString provinceLinkTitle(const VPNNodeChoiceState& places);

    QLabel* description() const { return description_; }
    QivButton* provinceLink() const { return link_; }

    static constexpr double padding = 18;
    static constexpr double spacing = 10;
    static constexpr double badgeSize = 32;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    VPNNodeChoiceModel& nodeChoice_;
    QLabel* description_;
    QivButton* link_;
};

}  // namespace qiv
