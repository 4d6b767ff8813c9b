#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DomainKit/VPN/Node.h"
#include "VPNFeature/Model/ServerListTarget.h"
#include "VPNFeature/Model/VPNNodeChoiceState.h"
#include "VPNFeature/Presentation/ServerListPresentation.h"

#include <QtWidgets/QAbstractButton>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace qiv {

class ElidedLabel;
class FlagBadge;
class NodePageFrame;
class SmallSpinner;
class VPNButton;
class VPNNodeChoiceModel;

// The servers of one country, or of one mainland province: pin one of them,
// or let the server side choose among them. Holds only the city filter (and
// hover and focus); everything else is read again from the node choice on its
// `changed`, and every action is one call on it. Leaving the page (its back
// button, or the page going away) closes the server list, but only while the
// model still shows this page's target and no other page shows it: the page
// that replaces this one is built before this one goes. Main thread; the
// model must outlive the page.
class ServerListPageView : public QWidget {
    Q_OBJECT

public:
    class ServerCard;
    class AutoRow;

    // What the main card shows below its header.
    enum class Content { Placeholder, Failed, Empty, List };

    ServerListPageView(VPNNodeChoiceModel& nodeChoice, ServerListTarget target, bool stacked,
                       QWidget* parent = nullptr);
    ~ServerListPageView() override;

    // Derived from the state and the target on every call.
    static Content content(const VPNNodeChoiceState& places, const ServerListTarget& target);
    static QString backTitle(const ServerListTarget& target);
    // "province:GD" or "country:JP": the pin the automatic row starts.
    static QString autoPinningId(const ServerListTarget& target);
    static bool isAutoPinning(const VPNNodeChoiceState& places, const ServerListTarget& target);
    static QString autoSubtitle(const ServerListTarget& target);
    static QString autoSpokenLabel(bool selected);
    static QString currentPinText(const VPNNodeChoiceState& places, const ServerListTarget& target);
    // The city the grid is filtered by: the chosen one while a chip offers
    // it, otherwise none, so a filter whose city went away never hides the
    // whole list behind a missing chip.
    static std::optional<QString> shownCity(const std::vector<Node>& nodes, const std::optional<QString>& chosen);

    const ServerListTarget& target() const { return target_; }
    bool isStacked() const { return stacked_; }
    const std::optional<QString>& city() const { return city_; }
    // What a chip does.
    void setCity(std::optional<QString> city);
    Content contentKind() const { return content_; }

    NodePageFrame* frame() const { return frame_; }
    QWidget* mainCard() const { return mainCard_; }
    QWidget* pinCard() const { return pinCard_; }
    QAbstractButton* backButton() const { return back_; }
    FlagBadge* headerBadge() const { return headerBadge_; }
    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* subtitleLabel() const { return subtitle_; }
    QWidget* placeholder() const { return placeholder_; }
    QLabel* failureMessage() const { return failure_; }
    VPNButton* retryButton() const { return retry_; }
    QLabel* emptyLabel() const { return empty_; }
    AutoRow* autoRow() const { return autoRow_; }
    QWidget* chipBar() const { return chipBar_; }
    const std::vector<QAbstractButton*>& chips() const { return chips_; }
    QScrollArea* gridScroll() const { return gridScroll_; }
    QWidget* grid() const;
    // In grid order.
    std::vector<ServerCard*> cards() const;
    ServerCard* card(const std::string& nodeId) const;
    QLabel* note() const { return note_; }
    QLabel* pinText() const { return pinText_; }

    static constexpr int stackedMainMinimumHeight = 520;
    static constexpr double mainPadding = 20;
    static constexpr double mainSpacing = 14;
    static constexpr double placeholderHeight = 72;
    static constexpr int placeholderCount = 6;
    static constexpr double placeholderRadius = 14;
    static constexpr double retryWidth = 120;
    static constexpr double retryHeight = 38;
    static constexpr double chipHeight = 30;
    static constexpr double chipPadding = 14;
    static constexpr double chipSpacing = 8;
    static constexpr double noteTop = 12;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Grid;

    QWidget* buildMainCard();
    QWidget* buildPinCard();
    void refresh();
    void syncChips(const std::vector<ServerListPresentation::CityChip>& chips, const std::optional<QString>& shown);
    void syncCards(const std::vector<Node>& shown, const VPNNodeChoiceState& places);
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
    ElidedLabel* title_ = nullptr;
    ElidedLabel* subtitle_ = nullptr;
    QStackedLayout* contentStack_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* failurePage_ = nullptr;
    QLabel* failure_ = nullptr;
    VPNButton* retry_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* listPage_ = nullptr;
    AutoRow* autoRow_ = nullptr;
    QWidget* chipBar_ = nullptr;
    std::vector<QAbstractButton*> chips_;
    std::vector<ServerListPresentation::CityChip> chipValues_;
    QScrollArea* gridScroll_ = nullptr;
    Grid* grid_ = nullptr;
    std::map<std::string, ServerCard*> cardsById_;
    QLabel* note_ = nullptr;
    QLabel* pinText_ = nullptr;
};

// One server of the grid: its name with a trailing mark (a small spinner
// while its pin runs, the pinned check, or a dot in its load colour), its
// latency and load, and its city when the name does not already say it. The
// page passes the fields and what a press does, and sets new fields on every
// refresh. A server that cannot be chosen is drawn at half opacity and takes
// no clicks; every card takes none while a pin runs. One accessibility element.
class ServerListPageView::ServerCard : public QAbstractButton {
public:
    struct Fields {
        Node node;
        bool isPinned = false;
        bool isPinning = false;
        bool disabled = false;

        bool operator==(const Fields&) const = default;
    };

    enum class Mark { Spinner, Pinned, Dot };

    // Where each part is drawn in a card of a given size; pure.
    struct Parts {
        QRectF name;
        QRectF mark;
        QRectF subtitle;
        std::optional<QRectF> city;

        bool operator==(const Parts&) const = default;
    };

    ServerCard(Fields fields, std::function<void()> action, QWidget* parent = nullptr);

    const Fields& fields() const { return fields_; }
    void setFields(Fields fields);
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    bool isHovering() const { return hovering_; }

    // Derived from the fields on every call.
    static bool isSelectable(const Node& node);
    static QivColorToken loadColour(const Node& node);
    static Mark mark(const Fields& fields);
    // The display city, shown when it is not empty and the name lacks it.
    static std::optional<QString> cityLine(const Node& node);
    static QString spokenLabel(const Fields& fields);
    static QivColorToken nameColour(const Fields& fields);
    static QivColorToken fillColour(const Fields& fields);
    // Fully transparent when not pinned.
    static QivColorToken outlineColour(const Fields& fields);
    static double opacity(const Node& node);
    static int naturalHeight(const Node& node);
    static Parts parts(const Fields& fields, QSizeF size);

    Mark mark() const { return mark(fields_); }
    Parts parts() const { return parts(fields_, QSizeF(size())); }
    SmallSpinner* spinner() const { return spinner_; }
    bool isSpinning() const;

    static constexpr double minimumHeight = 72;
    static constexpr double padding = 14;
    static constexpr double spacing = 6;
    static constexpr double minimumGap = 4;
    static constexpr double radius = 14;
    static constexpr double outlineWidth = 1.5;
    static constexpr double markSize = 16;
    static constexpr double dotSize = 7;
    static constexpr double unselectableOpacity = 0.5;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyFields();
    void placeSpinner();

    Fields fields_;
    std::function<void()> action_;
    SmallSpinner* spinner_;
    bool hovering_ = false;
};

// "自动选择延迟最低的服务器": pins the place itself, the server side choosing
// the server. Selected while the place is pinned so; disabled while any pin
// runs. One accessibility element.
class ServerListPageView::AutoRow : public QAbstractButton {
public:
    enum class Mark { Spinner, Selected, None };

    AutoRow(const ServerListTarget& target, QWidget* parent = nullptr);

    // The page sets them on every refresh.
    void set(bool selected, bool pinning, bool disabled);
    bool isSelected() const { return selected_; }
    Mark mark() const;
    bool isHovering() const { return hovering_; }

    FlagBadge* badge() const { return badge_; }
    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* subtitleLabel() const { return subtitle_; }
    SmallSpinner* spinner() const { return spinner_; }
    QLabel* checkMark() const { return check_; }

    static constexpr double rowHeight = 58;
    static constexpr double padding = 14;
    static constexpr double spacing = 12;
    static constexpr double badgeSize = 34;
    static constexpr double radius = 14;
    static constexpr double selectedBorder = 1.5;
    static constexpr double border = 1;
    static constexpr int checkSize = 16;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool selected_ = false;
    bool pinning_ = false;
    bool hovering_ = false;
    FlagBadge* badge_;
    ElidedLabel* title_;
    ElidedLabel* subtitle_;
    SmallSpinner* spinner_;
    QLabel* check_;
};

}  // namespace qiv
