#pragma once

#include "VPNFeature/Presentation/ServerListPresentation.h"
#include "VPNFeature/State/ServerListTarget.h"
#include "VPNFeature/Views/Nodes/AutoChoiceRow.h"
#include "VPNFeature/Views/Nodes/NodePageParts.h"
#include "VPNFeature/Views/Nodes/ServerTile.h"

#include <QtWidgets/QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace qiv {

class FlagBadge;
class NodePageFrame;
class QivButton;
class QivElidedLabel;
class VPNNodeChoiceModel;

// The servers of one country, or of one mainland province: pin one of them,
// or let the server side choose among them. Holds only the city filter (and
// hover and focus); everything else is read again from the node choice on its
// `changed`, and every action is one call on it. Leaving the page (its back
// button, or the page going away) closes the server list, but only while the
// model still shows this page's target and no other page shows it: the page
// that replaces this one is built before this one goes. A page hidden first
// looks once the change that hid it is done, so one torn down with its window
// changes nothing in the window's other pages. Main thread; the model must
// outlive the page.
class ServerListPageView : public QWidget {
    Q_OBJECT

public:
    using ServerCard = ServerTile;
    using AutoRow = AutoChoiceRow;
    using Content = ServerListPresentation::Content;

    ServerListPageView(VPNNodeChoiceModel& nodeChoice, ServerListTarget target, bool stacked,
                       QWidget* parent = nullptr);
    ~ServerListPageView() override;

    const ServerListTarget& target() const { return target_; }
    bool isStacked() const { return stacked_; }
    // Lays the same cards out again for the window's width: what the page
    // keeps stays.
    void setStacked(bool stacked);
    const std::optional<QString>& city() const { return city_; }
    // What a chip does.
    void setCity(std::optional<QString> city);
    Content contentKind() const { return content_; }

    NodePageFrame* frame() const { return frame_; }
    QWidget* mainCard() const { return mainCard_; }
    QWidget* pinCard() const { return pinCard_; }
    QAbstractButton* backButton() const { return back_; }
    FlagBadge* headerBadge() const { return headerBadge_; }
    QivElidedLabel* titleLabel() const { return title_; }
    QivElidedLabel* subtitleLabel() const { return subtitle_; }
    QWidget* placeholder() const { return placeholder_; }
    QLabel* failureMessage() const { return failure_; }
    QivButton* retryButton() const { return retry_; }
    QLabel* emptyLabel() const { return empty_; }
    AutoRow* autoRow() const { return autoRow_; }
    QWidget* chipBar() const { return chipBar_; }
    // The city chips made now (those in sight of the chip rows), in order.
    std::vector<QAbstractButton*> chips() const { return chipBar_->made(); }
    QScrollArea* gridScroll() const { return gridScroll_; }
    QWidget* grid() const;
    // The cards made now (those in sight), in grid order.
    std::vector<ServerCard*> cards() const;
    // A server's card while it is made, else null.
    ServerCard* card(const std::string& nodeId) const;
    // Scrolls the grid until the server's card is in sight; null when it is not listed.
    ServerCard* scrollToCard(const std::string& nodeId);
    QLabel* note() const { return note_; }
    QLabel* pinText() const { return pinText_; }

    static constexpr int stackedMainMinimumHeight = 520;
    static constexpr double mainPadding = 20;
    static constexpr double mainSpacing = 14;
    static constexpr double placeholderHeight = 72;
    static constexpr int placeholderCount = 6;
    static constexpr double noteTop = 12;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Grid;

    QWidget* buildMainCard();
    QWidget* buildPinCard();
    void refresh();
    void syncChips(const ServerListPresentation::Page& shown);
    void syncCards(const ServerListPresentation::Page& shown);
    void goBack();
    // Whether this page still stands for its target on screen.
    bool isPresent() const { return !left_; }
    static void closeIfUnshown(VPNNodeChoiceModel& nodeChoice, const ServerListTarget& target,
                               const ServerListPageView* leaving);

    VPNNodeChoiceModel& nodeChoice_;
    ServerListTarget target_;
    bool stacked_;
    std::optional<QString> city_;
    Content content_ = Content::Placeholder;
    bool left_ = false;

    NodePageFrame* frame_ = nullptr;
    QWidget* mainCard_ = nullptr;
    QWidget* pinCard_ = nullptr;
    QAbstractButton* back_ = nullptr;
    FlagBadge* headerBadge_ = nullptr;
    QivElidedLabel* title_ = nullptr;
    QivElidedLabel* subtitle_ = nullptr;
    QWidget* placeholder_ = nullptr;
    NodePageFailurePane* failurePage_ = nullptr;
    QLabel* failure_ = nullptr;
    QivButton* retry_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* listPage_ = nullptr;
    AutoRow* autoRow_ = nullptr;
    NodePageChipRows* chipBar_ = nullptr;
    // Each chip's city (none: every city), and the chip of the city shown.
    std::map<QString, std::optional<QString>> chipCities_;
    QString shownChip_;
    QScrollArea* gridScroll_ = nullptr;
    Grid* grid_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* pinText_ = nullptr;
};

}  // namespace qiv
