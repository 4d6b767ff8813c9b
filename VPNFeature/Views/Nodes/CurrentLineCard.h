#pragma once

#include "VPNFeature/Presentation/NodePill.h"
#include "VPNFeature/State/VPNConnectionState.h"

#include <QtWidgets/QWidget>

#include <optional>
#include <string>

class QLabel;

namespace qiv {

class FlagBadge;
class QivElidedLabel;
class StatCell;
class QivButton;
class VPNConnectionModel;
class VPNNodeChoiceModel;

// "当前线路": the place in use with its flag and the server it was given,
// the reference latency and the route, and "网络测速" to the speed test.
// Holds nothing: every text is read again from both models on their
// `changed`. Paints its fill; its shadow comes from the widget that lays it
// out.
class CurrentLineCard : public QWidget {
    Q_OBJECT

public:
    CurrentLineCard(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, QWidget* parent = nullptr);

    // The active node's latency as "86ms", else "--".
    static QString latencyText(const VPNConnectionState& c);
    // "回国" or "出海": by the active node's route, else by the scope.
    static QString routeText(const VPNConnectionState& c);
    static QString assignedText(const VPNConnectionState& c);
    // The place for a region, "自动极速" otherwise.
    static QString lineTitle(const NodePill& pill);
    // None: the badge of the automatic line.
    static std::optional<std::string> lineFlag(const NodePill& pill);

    FlagBadge* badge() const { return badge_; }
    QivElidedLabel* titleLabel() const { return title_; }
    QivElidedLabel* assignedLabel() const { return assigned_; }
    StatCell* latencyCell() const { return latency_; }
    StatCell* routeCell() const { return route_; }
    QivButton* speedtestButton() const { return speedtest_; }

    static constexpr double padding = 18;
    static constexpr double spacing = 14;
    static constexpr double badgeSize = 44;
    static constexpr double buttonHeight = 38;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    VPNConnectionModel& connection_;
    VPNNodeChoiceModel& nodeChoice_;
    FlagBadge* badge_;
    QivElidedLabel* title_;
    QivElidedLabel* assigned_;
    StatCell* latency_;
    StatCell* route_;
    QivButton* speedtest_;
};

}  // namespace qiv
