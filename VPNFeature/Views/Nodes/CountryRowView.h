#pragma once

#include "VPNFeature/Presentation/NodeListPresentation.h"
#include "VPNFeature/State/VPNNodeChoiceState.h"

#include <QtWidgets/QAbstractButton>

class QLabel;
class QMenu;

namespace qiv {

class FlagBadge;
class LatencyLabel;
class LoadBarView;
class QivElidedLabel;
class SmallSpinner;
class QivButton;
class VPNNodeChoiceModel;

// One country of the country list: flag, name and subtitle, latency, load
// and the actions (the provinces link, the pin mark, the drill-down chevron).
// Pressing it pins the country; its context menu pins or drills down. The
// page passes a new row on every rebuild; the pin mark, the drill-down and
// the disabled state are read again from the node choice on its `changed`.
class CountryRowView : public QAbstractButton {
    Q_OBJECT

public:
    using CountryRow = NodeListPresentation::CountryRow;

    // What the pin column shows.
    enum class Mark { Spinner, Pinned, None };

    CountryRowView(VPNNodeChoiceModel& nodeChoice, CountryRow row, QWidget* parent = nullptr);

    const CountryRow& row() const { return row_; }
    void setRow(CountryRow row);
    bool isHovering() const { return hovering_; }

    // Derived from the row and the node choice on every call.
    static bool canDrillDown(const CountryRow& row, const VPNNodeChoiceState& places);
    static Mark mark(const CountryRow& row, const VPNNodeChoiceState& places);
    static QString spokenLabel(const CountryRow& row);
    static QString drillDownTooltip(const CountryRow& row);
    static QString drillDownLabel(const CountryRow& row);
    bool canDrillDown() const;
    Mark mark() const;
    // Built fresh on each call, owned by `parent`: the menu the row opens.
    QMenu* makeContextMenu(QWidget* parent) const;

    FlagBadge* badge() const { return badge_; }
    QivElidedLabel* nameLabel() const { return name_; }
    QivElidedLabel* subtitleLabel() const { return subtitle_; }
    LatencyLabel* latency() const { return latency_; }
    LoadBarView* load() const { return load_; }
    QivButton* provincesLink() const { return provincesLink_; }
    SmallSpinner* spinner() const { return spinner_; }
    QLabel* checkMark() const { return check_; }
    QAbstractButton* drillDown() const { return drillDown_; }

    static constexpr double rowHeight = 54;
    static constexpr double padding = 12;
    static constexpr double radius = 12;
    static constexpr double latencyWidth = 84;
    static constexpr double loadWidth = 100;
    static constexpr double actionsWidth = 148;
    static constexpr double loadBarWidth = 80;
    static constexpr double badgeSize = 32;
    static constexpr double maintenanceOpacity = 0.55;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();
    void pinCountry();
    void openProvinces();
    void openServers();

    VPNNodeChoiceModel& nodeChoice_;
    CountryRow row_;
    bool hovering_ = false;
    FlagBadge* badge_;
    QivElidedLabel* name_;
    QivElidedLabel* subtitle_;
    LatencyLabel* latency_;
    LoadBarView* load_;
    QivButton* provincesLink_;
    SmallSpinner* spinner_;
    QLabel* check_;
    QAbstractButton* drillDown_;
};

}  // namespace qiv
