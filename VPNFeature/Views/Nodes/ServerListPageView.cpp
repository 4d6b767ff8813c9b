#include "VPNFeature/Views/Nodes/ServerListPageView.h"

#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "DesignKit/Views/QivRowsInSightEngine.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Kit/NodePageLayout.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QShowEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qiv {

namespace {

using SLP = ServerListPresentation;

// Every page alive, so that a page going away can tell whether another one
// still shows its list (the one that replaces it is built first).
std::vector<ServerListPageView*>& serverListPages() {
    static std::vector<ServerListPageView*> pages;
    return pages;
}

QivElidedLabel* serverListLabel(const QString& text, const QivTextStyle& style, QivColorToken colour, QWidget* parent) {
    auto* label = new QivElidedLabel(text, {.tooltip = QivElidedLabel::Tooltip::None}, parent);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

// ---- the grid

// The server cards in three flexible columns, 12 apart; a row is as high as
// its tallest card and every card of the row takes that height. The grid is
// as high as all its rows, but a card's widget is made only while its row is
// in sight of the scroll area (and one row beyond each edge, so the keyboard
// can move on) and goes when it scrolls away, so the page costs the same for
// a handful of servers as for thousands (QivRowsInSightEngine: the one
// holding the keyboard stays wherever it is, Tab goes from card to card in
// the grid's order). A card kept in sight follows its tile in place.
class ServerListPageView::Grid final : public QWidget {
public:
    using Tile = ServerListPresentation::Tile;
    using Make = std::function<ServerTile*(const Tile&, QWidget* parent)>;
    using Update = std::function<void(ServerTile&, const Tile&)>;

    Grid(QScrollArea& scroll, Make make, Update update, QWidget* parent)
        : QWidget(parent),
          scroll_(scroll),
          make_(std::move(make)),
          update_(std::move(update)),
          engine_(
              *this, [this] { return inSight(); },
              [this](const QivRowsInSightEngine::Row& row, QWidget* parent) -> QWidget* {
                  return make_(tiles_[std::size_t(row.index)], parent);
              }) {
        setObjectName(QStringLiteral("grid"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        engine_.setLocate([this](const QString& key) -> std::optional<QivRowsInSightEngine::Row> {
            const std::optional<std::size_t> at = indexOf(key.toStdString());
            if (!at) return std::nullopt;
            return QivRowsInSightEngine::Row{key, int(*at), cell(*at, width())};
        });
        engine_.follow(scroll_);
    }

    // The cards made now, in grid order.
    std::vector<ServerTile*> cards() const {
        std::vector<ServerTile*> made;
        for (QWidget* card : engine_.inOrder()) made.push_back(static_cast<ServerTile*>(card));
        return made;
    }
    ServerTile* card(const std::string& id) const {
        return static_cast<ServerTile*>(engine_.widget(QString::fromStdString(id)));
    }

    void setTiles(std::vector<Tile> tiles) {
        if (tiles == tiles_) return;
        tiles_ = std::move(tiles);
        const FlexibleGrid grid;
        rowTops_.clear();
        rowHeights_.clear();
        int top = 0;
        for (std::size_t start = 0; start < tiles_.size(); start += std::size_t(grid.columns)) {
            const std::size_t end = std::min(tiles_.size(), start + std::size_t(grid.columns));
            int rowHeight = 0;
            for (std::size_t i = start; i < end; ++i)
                rowHeight = std::max(rowHeight, ServerTile::naturalHeight(tiles_[i].node));
            rowTops_.push_back(top);
            rowHeights_.push_back(rowHeight);
            top += rowHeight + grid.spacing;
        }
        // The cards of tiles that went go; those whose fields changed follow
        // them once the made cards are settled (updating a card can move the
        // keyboard and with it the grid).
        std::map<QString, Tile> wanted;
        for (const Tile& tile : tiles_) wanted.emplace(QString::fromStdString(tile.id()), tile);
        std::vector<std::pair<QString, Tile>> changed;
        engine_.retireUnless([&](const QString& key, QWidget& card) {
            const auto found = wanted.find(key);
            if (found == wanted.end()) return false;
            if (!(static_cast<ServerTile&>(card).fields() == found->second)) changed.emplace_back(key, found->second);
            return true;
        });
        for (const auto& [key, tile] : changed)
            if (QWidget* card = engine_.widget(key)) update_(static_cast<ServerTile&>(*card), tile);
        updateGeometry();
        place();
    }

    // The cell of a tile in the grid; empty when it is not listed.
    QRect cellOf(const std::string& id) const {
        const std::optional<std::size_t> at = indexOf(id);
        return at ? cell(*at, width()) : QRect();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override {
        return rowTops_.empty() ? 0 : rowTops_.back() + rowHeights_.back();
    }
    QSize sizeHint() const override { return {0, heightForWidth(std::max(width(), 1))}; }
    QSize minimumSizeHint() const override {
        const FlexibleGrid grid;
        return {grid.columns * grid.minimumColumnWidth + (grid.columns - 1) * grid.spacing, 0};
    }

    // Makes, places and drops the cards for what the scroll area shows now.
    void place() { engine_.place(); }

private:
    std::vector<QivRowsInSightEngine::Row> inSight() const {
        const FlexibleGrid grid;
        QWidget* port = scroll_.viewport();
        const int top = port->isAncestorOf(this) ? mapFrom(port, QPoint(0, 0)).y() : 0;
        const int bottom = top + port->height();
        // The first row reaching into sight, and the last starting in it; one more each way.
        const auto firstIn = std::upper_bound(rowTops_.begin(), rowTops_.end(), top);
        const auto lastIn = std::upper_bound(rowTops_.begin(), rowTops_.end(), bottom);
        const int rows = int(rowTops_.size());
        const int firstRow = std::max(0, int(firstIn - rowTops_.begin()) - 2);
        const int lastRow = std::min(rows - 1, int(lastIn - rowTops_.begin()));
        std::vector<QivRowsInSightEngine::Row> cells;
        for (int row = firstRow; row <= lastRow; ++row) {
            const std::size_t start = std::size_t(row) * std::size_t(grid.columns);
            const std::size_t end = std::min(tiles_.size(), start + std::size_t(grid.columns));
            for (std::size_t i = start; i < end; ++i)
                cells.push_back({QString::fromStdString(tiles_[i].id()), int(i), cell(i, width())});
        }
        return cells;
    }
    QRect cell(std::size_t index, int width) const {
        const FlexibleGrid grid;
        const std::size_t row = index / std::size_t(grid.columns);
        const int height = rowHeights_[row];
        const QRect at = grid.cell(int(index % std::size_t(grid.columns)), width, height);
        return {at.x(), rowTops_[row], at.width(), height};
    }
    std::optional<std::size_t> indexOf(const std::string& id) const {
        for (std::size_t i = 0; i < tiles_.size(); ++i)
            if (tiles_[i].id() == id) return i;
        return std::nullopt;
    }

    QScrollArea& scroll_;
    Make make_;
    Update update_;
    std::vector<Tile> tiles_;
    std::vector<int> rowTops_;
    std::vector<int> rowHeights_;
    QivRowsInSightEngine engine_;
};

// ---- the page

ServerListPageView::ServerListPageView(VPNNodeChoiceModel& nodeChoice, ServerListTarget target, bool stacked,
                                       QWidget* parent)
    : QWidget(parent), nodeChoice_(nodeChoice), target_(std::move(target)), stacked_(stacked) {
    setObjectName(QStringLiteral("vpn.serverList"));
    serverListPages().push_back(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    frame_ = new NodePageFrame(stacked_, stackedMainMinimumHeight, this);
    outer->addWidget(frame_);
    frame_->setMainCard(buildMainCard());
    frame_->addSideCard(buildPinCard());
    connect(&nodeChoice_, &VPNNodeChoiceModel::changed, this, &ServerListPageView::refresh);
    refresh();
}

ServerListPageView::~ServerListPageView() {
    // Closing the list below announces a change this page no longer draws.
    disconnect(&nodeChoice_, nullptr, this, nullptr);
    auto& pages = serverListPages();
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
    // A page that left the screen has its look queued already. Closing now
    // would have the other pages build screens, in a window that may be half
    // torn down around them.
    if (isPresent()) closeIfUnshown(nodeChoice_, target_, this);
}

QWidget* ServerListPageView::buildMainCard() {
    mainCard_ = new NodePageCard(VPNMetrics::heroRadius);
    mainCard_->setObjectName(QStringLiteral("main"));
    auto* stack = new QVBoxLayout(mainCard_);
    stack->setContentsMargins(int(mainPadding), int(mainPadding), int(mainPadding), int(mainPadding));
    stack->setSpacing(int(mainSpacing));

    back_ = new NodePageBackButton(SLP::backTitle(target_), mainCard_);
    back_->setObjectName(QStringLiteral("vpn.serverList.back"));
    connect(back_, &QAbstractButton::clicked, this, &ServerListPageView::goBack);
    stack->addWidget(back_, 0, Qt::AlignLeft);

    auto* header = new NodePageHeader(mainCard_);
    auto* headerRow = new QHBoxLayout(header);
    const int headerPadding = int(NodePageHeader::padding);
    headerRow->setContentsMargins(headerPadding, headerPadding, headerPadding, headerPadding);
    headerRow->setSpacing(14);
    headerBadge_ = new FlagBadge(target_.countryCode, 44, header);
    headerRow->addWidget(headerBadge_, 0, Qt::AlignVCenter);
    auto* headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(4);
    title_ = serverListLabel(target_.title, QivTypography::pageTitle, QivColors::Text::primary, header);
    title_->setObjectName(QStringLiteral("title"));
    subtitle_ = serverListLabel(QString(), QivTypography::caption, QivColors::Text::secondary, header);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    headerTexts->addWidget(title_);
    headerTexts->addWidget(subtitle_);
    headerRow->addLayout(headerTexts, 1);
    stack->addWidget(header);

    // One of the four contents shows; hidden ones take no room.
    auto* content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    stack->addLayout(content, 1);

    auto* placeholderPage = new QWidget(mainCard_);
    placeholderPage->setObjectName(QStringLiteral("placeholderPage"));
    auto* placeholderStack = new QVBoxLayout(placeholderPage);
    placeholderStack->setContentsMargins(0, 0, 0, 0);
    placeholder_ = new NodePagePlaceholderGrid(placeholderCount, int(placeholderHeight), placeholderPage);
    placeholder_->setAccessibleName(QString::fromUtf8(VPNStrings::loadingServers));
    placeholderStack->addWidget(placeholder_);
    placeholderStack->addStretch(1);
    content->addWidget(placeholderPage, 1);

    failurePage_ = new NodePageFailurePane(mainCard_);
    failurePage_->setObjectName(QStringLiteral("failurePage"));
    failure_ = failurePage_->message();
    failure_->setObjectName(QStringLiteral("failure"));
    retry_ = failurePage_->retry();
    connect(retry_, &QAbstractButton::clicked, this,
            [this] { spawn([this] { return nodeChoice_.reloadCatalog(); }, this); });
    content->addWidget(failurePage_, 1);

    empty_ = makeVPNLabel(QString::fromUtf8(VPNStrings::noNodes), QivTypography::body, QivColors::Text::tertiary,
                          mainCard_, Qt::AlignCenter);
    empty_->setObjectName(QStringLiteral("empty"));
    content->addWidget(empty_, 1);

    listPage_ = new QWidget(mainCard_);
    listPage_->setObjectName(QStringLiteral("listPage"));
    auto* list = new QVBoxLayout(listPage_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(int(mainSpacing));
    autoRow_ = new AutoChoiceRow(AutoChoiceRow::rowStyle(), SLP::autoTitle(), listPage_);
    autoRow_->setObjectName(QStringLiteral("vpn.serverList.auto"));
    autoRow_->setSubtitle(SLP::autoSubtitle(target_));
    connect(autoRow_, &QAbstractButton::clicked, this, [this] { nodeChoice_.selectServerListAuto(); });
    list->addWidget(autoRow_);
    // However many cities the servers name, only the chips in sight are made.
    chipBar_ = new NodePageChipRows(
        [this](const NodePageChipRows::Chip& value, QWidget* parent) -> QAbstractButton* {
            auto* chip = new NodePageChip(value.title, parent);
            chip->setObjectName(QStringLiteral("chip.") + value.id);
            chip->setChecked(value.id == shownChip_);
            const std::optional<QString> city = chipCities_.at(value.id);
            connect(chip, &QAbstractButton::clicked, this, [this, city] { setCity(city); });
            return chip;
        },
        listPage_);
    chipBar_->setObjectName(QStringLiteral("chips"));
    list->addWidget(chipBar_);

    gridScroll_ = new QScrollArea(listPage_);
    gridScroll_->setObjectName(QStringLiteral("servers"));
    gridScroll_->setFrameShape(QFrame::NoFrame);
    gridScroll_->setWidgetResizable(true);
    gridScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    gridScroll_->viewport()->setAutoFillBackground(false);
    auto* scrolled = new QWidget;
    auto* scrolledStack = new QVBoxLayout(scrolled);
    scrolledStack->setContentsMargins(0, 0, 0, 0);
    scrolledStack->setSpacing(0);
    grid_ = new Grid(
        *gridScroll_,
        [this](const SLP::Tile& tile, QWidget* parent) {
            return new ServerTile(
                tile, [this, node = tile.node] { nodeChoice_.selectServer(node); }, parent);
        },
        [this](ServerTile& card, const SLP::Tile& tile) {
            card.setFields(tile);
            card.setAction([this, node = tile.node] { nodeChoice_.selectServer(node); });
        },
        scrolled);
    scrolledStack->addWidget(grid_);
    note_ = makeVPNLabel(QString::fromUtf8(VPNStrings::pinServerNote), QivTypography::caption,
                         QivColors::Text::tertiary, scrolled, Qt::AlignLeft | Qt::AlignTop, true);
    note_->setObjectName(QStringLiteral("note"));
    note_->setContentsMargins(0, int(noteTop), 0, 0);
    scrolledStack->addWidget(note_);
    scrolledStack->addStretch(1);
    gridScroll_->setWidget(scrolled);
    // The scroll area fills what it holds; the card shows through instead.
    scrolled->setAutoFillBackground(false);
    list->addWidget(gridScroll_, 1);
    content->addWidget(listPage_, 1);

    return mainCard_;
}

QWidget* ServerListPageView::buildPinCard() {
    pinCard_ = new NodePageCard(VPNMetrics::sideCardRadius);
    pinCard_->setObjectName(QStringLiteral("pinCard"));
    auto* stack = new QVBoxLayout(pinCard_);
    const int padding = int(VPNMetrics::sideCardPadding);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(10);
    stack->addWidget(makeVPNLabel(QString::fromUtf8(VPNStrings::pinServerTitle), QivTypography::cardTitle,
                                  QivColors::Text::primary, pinCard_));
    pinText_ = makeVPNLabel(QString(), QivTypography::caption, QivColors::Text::secondary, pinCard_,
                            Qt::AlignLeft | Qt::AlignVCenter, true);
    pinText_->setObjectName(QStringLiteral("pinText"));
    stack->addWidget(pinText_);
    for (const char* tip :
         {VPNStrings::pinServerTipChoose, VPNStrings::pinServerTipMaintenance, VPNStrings::pinServerTipReconnect}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(makeVPNLabel(QStringLiteral("·"), QivTypography::caption, QivColors::Text::tertiary, pinCard_,
                                    Qt::AlignLeft | Qt::AlignTop),
                       0, Qt::AlignTop);
        QLabel* text = makeVPNLabel(QString::fromUtf8(tip), QivTypography::caption, QivColors::Text::tertiary, pinCard_,
                                    Qt::AlignLeft | Qt::AlignTop, true);
        text->setObjectName(QStringLiteral("tip"));
        row->addWidget(text, 1, Qt::AlignTop);
        stack->addLayout(row);
    }
    return pinCard_;
}

void ServerListPageView::setCity(std::optional<QString> city) {
    city_ = std::move(city);
    refresh();
}

QWidget* ServerListPageView::grid() const {
    return grid_;
}

std::vector<ServerListPageView::ServerCard*> ServerListPageView::cards() const {
    return grid_->cards();
}

ServerListPageView::ServerCard* ServerListPageView::card(const std::string& nodeId) const {
    return grid_->card(nodeId);
}

ServerListPageView::ServerCard* ServerListPageView::scrollToCard(const std::string& nodeId) {
    const QRect cell = grid_->cellOf(nodeId);
    if (cell.isEmpty()) return nullptr;
    const QPoint centre = grid_->mapTo(gridScroll_->widget(), cell.center());
    gridScroll_->ensureVisible(centre.x(), centre.y(), 0, cell.height() / 2);
    grid_->place();
    return grid_->card(nodeId);
}

void ServerListPageView::refresh() {
    const SLP::Page shown = SLP::page(nodeChoice_.state(), target_, city_);
    subtitle_->setText(shown.subtitle);
    content_ = shown.content;
    placeholder_->parentWidget()->setVisible(content_ == Content::Placeholder);
    failurePage_->setVisible(content_ == Content::Failed);
    failure_->setText(shown.failure);
    empty_->setVisible(content_ == Content::Empty);
    listPage_->setVisible(content_ == Content::List);
    autoRow_->setVisible(shown.showsAutoRow);
    autoRow_->set(shown.autoSelected, shown.autoPinning, shown.anyPinning);
    autoRow_->setSpokenLabel(SLP::autoSpokenLabel(shown.autoSelected));
    syncChips(shown);
    syncCards(shown);
    pinText_->setText(shown.pinText);
}

void ServerListPageView::syncChips(const SLP::Page& shown) {
    std::vector<NodePageChipRows::Chip> chips;
    chips.reserve(shown.chips.size());
    chipCities_.clear();
    shownChip_.clear();
    for (const SLP::CityChip& chip : shown.chips) {
        // "全部 N" counts the servers.
        chips.push_back({chip.id(), chip.title});
        chipCities_.emplace(chip.id(), chip.city);
        if (chip.city == shown.city) shownChip_ = chip.id();
    }
    chipBar_->setChips(std::move(chips));
    chipBar_->setVisible(!shown.chips.empty());
    QAbstractButton* chosen = chipBar_->chip(shownChip_);
    for (QAbstractButton* chip : chipBar_->made()) chip->setChecked(chip == chosen);
}

void ServerListPageView::syncCards(const SLP::Page& shown) {
    grid_->setTiles(shown.tiles);
}

void ServerListPageView::goBack() {
    if (nodeChoice_.state().serverList == target_) nodeChoice_.closeServerList();
}

void ServerListPageView::closeIfUnshown(VPNNodeChoiceModel& nodeChoice, const ServerListTarget& target,
                                        const ServerListPageView* leaving) {
    if (nodeChoice.state().serverList != target) return;
    for (const ServerListPageView* page : serverListPages()) {
        if (page != leaving && &page->nodeChoice_ == &nodeChoice && page->target_ == target && page->isPresent())
            return;
    }
    nodeChoice.closeServerList();
}

void ServerListPageView::showEvent(QShowEvent* event) {
    left_ = false;
    QWidget::showEvent(event);
}

void ServerListPageView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window keeps its page.
    if (event->spontaneous()) return;
    left_ = true;
    // Once the change that hid the page is done: the page replacing this one
    // may not be built yet.
    QTimer::singleShot(0, &nodeChoice_,
                       [choice = &nodeChoice_, target = target_] { closeIfUnshown(*choice, target, nullptr); });
}

void ServerListPageView::setStacked(bool stacked) {
    if (stacked == stacked_) return;
    stacked_ = stacked;
    frame_->setStacked(stacked_);
}

}  // namespace qiv
