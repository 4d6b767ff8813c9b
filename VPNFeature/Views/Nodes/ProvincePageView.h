#pragma once

#include "CoreKit/Async/Spawn.h"
#include "DomainKit/VPN/NodeAreas.h"
#include "VPNFeature/Presentation/NodeListPresentation.h"
#include "VPNFeature/Views/Nodes/NodePageParts.h"

#include <QtWidgets/QWidget>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QMenu;
class QScrollArea;
class QStackedWidget;

namespace qiv {

class NodePageFrame;
class ProvinceCard;
class QivElidedLabel;
class StatCell;
class QivButton;
class VPNNodeChoiceModel;

// The inbound lines into mainland China by province: a header with the
// automatic choice of the fastest province, the area chips over a grid of
// province cards, and beside them (below them when stacked) the chosen
// province's details and a note on the inbound lines. It keeps only the area
// filter and the clicked province; everything else is read again from the
// node choice on its `changed`, and every action is one call of it. Each time
// it is shown it loads the areas again.
class ProvincePageView : public QWidget {
    Q_OBJECT

public:
    ProvincePageView(VPNNodeChoiceModel& nodeChoice, bool stacked, QWidget* parent = nullptr);
    ~ProvincePageView() override;

    bool isStacked() const { return stacked_; }
    // Lays the same cards out again for the window's width: what the page
    // keeps stays.
    void setStacked(bool stacked);
    const std::optional<AreaCode>& area() const { return area_; }
    const std::optional<std::string>& selectedCode() const { return selectedCode_; }
    void setArea(std::optional<AreaCode> area);
    void setSelectedCode(std::optional<std::string> code);
    // The province the side column shows.
    std::optional<ProvinceSummary> selected() const;

    // The menu of a province's card, built fresh, owned by `parent`.
    QMenu* makeContextMenu(const ProvinceSummary& province, QWidget* parent);
    // The load started when the page was last shown; none before.
    const std::optional<TaskHandle>& appearanceTask() const { return appearanceTask_; }

    NodePageFrame* frame() const { return frame_; }
    QWidget* mainCard() const { return main_; }
    QWidget* selectedCard() const { return selectedCard_; }
    QWidget* informationCard() const { return informationCard_; }
    QLabel* summaryLabel() const { return summary_; }
    QAbstractButton* autoButton() const { return auto_; }
    QStackedWidget* content() const { return content_; }
    QWidget* placeholder() const { return placeholder_; }
    QWidget* provinceList() const { return provinceList_; }
    QScrollArea* provinceScroll() const { return provinceScroll_; }
    QWidget* failure() const { return failure_; }
    QLabel* failureLabel() const { return failureMessage_; }
    QivButton* retryButton() const { return retry_; }
    // The area chips made now: those in sight.
    std::vector<QAbstractButton*> areaChips() const;
    NodePageChipRows* areaChipRows() const { return chipRow_; }
    QAbstractButton* areaChip(std::optional<AreaCode> area) const;
    // The cards made now (those in sight), in grid order.
    std::vector<ProvinceCard*> provinceCards() const;
    // A province's card while it is made, else null.
    ProvinceCard* provinceCard(const std::string& provinceCode) const;
    // Scrolls the grid until the province's card is in sight; null when it is not listed.
    ProvinceCard* scrollToProvince(const std::string& provinceCode);
    QLabel* selectedEmptyLabel() const { return selectedEmpty_; }
    QWidget* selectedDetails() const { return selectedDetails_; }
    QivElidedLabel* selectedTitle() const { return selectedTitle_; }
    QivElidedLabel* selectedExit() const { return selectedExit_; }
    const std::array<StatCell*, 3>& selectedStats() const { return stats_; }
    QivButton* connectButton() const { return connect_; }
    QivButton* serversLink() const { return servers_; }

    static constexpr double stackedMainMinimumHeight = 560;
    static constexpr double mainPadding = 20;
    static constexpr double mainSpacing = 16;
    static constexpr double headerSpacing = 14;
    static constexpr double badgeSize = 44;
    static constexpr double infoBadgeSize = 32;
    static constexpr double cellHeight = 84;
    static constexpr int placeholderCount = 9;
    static constexpr double buttonHeight = 38;
    static constexpr double disabledOpacity = 0.55;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Grid;

    QWidget* buildMainCard();
    QWidget* buildSelectedCard();
    QWidget* buildInformationCard();
    void refresh();
    void refreshChips();
    void refreshCards();
    void refreshSelected();
    void spawnLoad();
    void cancelAppearanceTask();
    void doubleClicked(const ProvinceSummary& province);
    void showContextMenu(const ProvinceSummary& province, const QPoint& globalPos);

    VPNNodeChoiceModel& nodeChoice_;
    bool stacked_;
    std::optional<AreaCode> area_;
    std::optional<std::string> selectedCode_;
    std::optional<TaskHandle> appearanceTask_;

    NodePageFrame* frame_ = nullptr;
    QWidget* main_ = nullptr;
    QLabel* summary_ = nullptr;
    QAbstractButton* auto_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* provinceList_ = nullptr;
    NodePageChipRows* chipRow_ = nullptr;
    // The area each chip stands for, by the chip's id.
    std::map<QString, std::optional<AreaCode>> chipAreas_;
    QScrollArea* provinceScroll_ = nullptr;
    Grid* grid_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureMessage_ = nullptr;
    QivButton* retry_ = nullptr;

    QWidget* selectedCard_ = nullptr;
    QLabel* selectedEmpty_ = nullptr;
    QWidget* selectedDetails_ = nullptr;
    QivElidedLabel* selectedTitle_ = nullptr;
    QivElidedLabel* selectedExit_ = nullptr;
    std::array<StatCell*, 3> stats_{};
    QivButton* connect_ = nullptr;
    QivButton* servers_ = nullptr;
    QWidget* informationCard_ = nullptr;
};

}  // namespace qiv
