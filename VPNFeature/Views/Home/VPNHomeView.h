#pragma once

#include <QtWidgets/QWidget>

class QScrollArea;

namespace qiv {

class HeroCard;
class RightColumn;
class VPNConnectionModel;
class VPNNodeChoiceModel;

// The VPN page's home screen. Side by side: the hero card takes the width
// left beside the 340-wide right column, 20 apart, both full height.
// Stacked (chosen by the page, fixed at creation): a vertical scroll of the
// hero card, exactly 710 high, over the right column at its natural height.
// Keeps no state of its own: every widget inside draws from the models and
// sends each action back to them.
class VPNHomeView : public QWidget {
    Q_OBJECT

public:
    VPNHomeView(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, bool stacked,
                QWidget* parent = nullptr);

    bool isStacked() const { return stacked_; }
    HeroCard* heroCard() const { return hero_; }
    RightColumn* rightColumn() const { return column_; }
    // Only in the stacked layout.
    QScrollArea* scrollArea() const { return scroll_; }

    // Reads what the model cannot announce (the incognito opener) again.
    void refresh();

    static constexpr double stackedHeroHeight = 710;


private:
    bool stacked_;
    HeroCard* hero_;
    RightColumn* column_;
    QScrollArea* scroll_ = nullptr;
};

}  // namespace qiv
