#pragma once

#include "VPNFeature/Model/VPNConnectionState.h"
#include "VPNFeature/Model/VPNNodeChoiceState.h"

#include <QtWidgets/QAbstractButton>

class QLabel;

namespace qiv {

class ElidedLabel;
class FlagBadge;
class SmallSpinner;
class VPNConnectionModel;
class VPNNodeChoiceModel;

// "自动极速": the card that returns to the automatic fastest line. Selected
// exactly while nothing is pinned; its subtitle names the assigned place
// while connected. Holds nothing: everything is read again from the models
// on their `changed`. Disabled while any pin runs.
class AutoCard : public QAbstractButton {
    Q_OBJECT

public:
    // What follows the texts.
    enum class Mark { Spinner, Selected, None };

    AutoCard(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, QWidget* parent = nullptr);

    // Derived from the models' states on every call.
    static bool isSelected(const VPNNodeChoiceState& places);
    static QString subtitle(const VPNConnectionState& line, const VPNNodeChoiceState& places);
    static Mark mark(const VPNNodeChoiceState& places);
    static QString spokenLabel(const VPNNodeChoiceState& places);
    bool isSelected() const;
    Mark mark() const;

    FlagBadge* badge() const { return badge_; }
    QLabel* titleLabel() const { return title_; }
    ElidedLabel* subtitleLabel() const { return subtitle_; }
    SmallSpinner* spinner() const { return spinner_; }
    QLabel* checkMark() const { return check_; }

    static constexpr double cardHeight = 72;
    static constexpr double padding = 16;
    static constexpr double spacing = 14;
    static constexpr double badgeSize = 42;
    static constexpr double radius = 16;
    static constexpr double selectedBorder = 1.5;
    static constexpr double border = 1;
    static constexpr int checkSize = 20;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    VPNConnectionModel& connection_;
    VPNNodeChoiceModel& nodeChoice_;
    FlagBadge* badge_;
    QLabel* title_;
    ElidedLabel* subtitle_;
    SmallSpinner* spinner_;
    QLabel* check_;
};

}  // namespace qiv
