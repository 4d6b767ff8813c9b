#include "VPNFeature/Views/Nodes/ServerListPageView.h"

#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/Presentation/NodeListPresentation.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Kit/CardBackground.h"
#include "VPNFeature/Views/Kit/ElidedLabel.h"
#include "VPNFeature/Views/Kit/NodePageLayout.h"
#include "VPNFeature/Views/Kit/OneAccessibleElement.h"
#include "VPNFeature/Views/Kit/SmallSpinner.h"
#include "VPNFeature/Views/Kit/VPNButton.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QShowEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

constexpr QivColorToken serverListClear{0x00000000};
constexpr double serverListFocusWidth = 1.5;

// Every page alive, so that a page going away can tell whether another one
// still shows its list (the one that replaces it is built first).
std::vector<ServerListPageView*>& serverListPages() {
    static std::vector<ServerListPageView*> pages;
    return pages;
}

QPainterPath serverListRounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A line drawn inside the edge of a rounded shape.
void serverListInnerBorder(QPainter& painter, const QRectF& bounds, double radius, QivColorToken colour, double width) {
    const double inset = width / 2;
    painter.strokePath(serverListRounded(bounds.adjusted(inset, inset, -inset, -inset), radius - inset),
                       QPen(colour.color(), width));
}

// The keyboard focus of a control: a half-strong brand ring just inside its
// edge, unlike the full one of a chosen server.
void serverListFocusRing(QPainter& painter, const QRectF& bounds, double radius) {
    painter.save();
    painter.setOpacity(painter.opacity() * 0.5);
    serverListInnerBorder(painter, bounds, radius, QivColors::Brand::focus, serverListFocusWidth);
    painter.restore();
}

// "‹ 返回…": the whole label takes the click.
class ServerListBackButton final : public QAbstractButton {
public:
    ServerListBackButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    static constexpr int chevronSize = 11;
    static constexpr int gap = 4;

    QSize sizeHint() const override {
        const double textWidth = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(text());
        return {int(std::ceil(chevronSize + gap + textWidth)),
                int(std::ceil(std::max<double>(QivTypography::labelMedium.lineHeight, chevronSize)))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isDown() ? 0.7 : 1.0);
        const QSize chevron(chevronSize, chevronSize);
        painter.drawPixmap(
            QPoint(0, (height() - chevronSize) / 2),
            QivSymbol::pixmap(QStringLiteral("chevron.left"), QivColors::Brand::focus, chevron, devicePixelRatioF()));
        qivTextStyle(painter, QivTypography::labelMedium);
        qivForeground(painter, QivColors::Brand::focus);
        painter.drawText(QRectF(chevronSize + gap, 0, width() - chevronSize - gap, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
        if (hasFocus()) serverListFocusRing(painter, QRectF(rect()), 4);
    }
};

// One chip of the city filter: a capsule, the brand gradient when chosen.
class ServerListChip final : public QAbstractButton {
public:
    ServerListChip(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(sizeHint());
    }

    QSize sizeHint() const override {
        const double textWidth = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(text());
        return {int(std::ceil(textWidth + 2 * ServerListPageView::chipPadding)), int(ServerListPageView::chipHeight)};
    }

protected:
    // The page decides which chip is chosen.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        const QPainterPath capsule = serverListRounded(bounds, bounds.height() / 2);
        if (isChecked())
            painter.fillPath(capsule, QBrush(QivGradients::primary().linearGradient()));
        else
            painter.fillPath(capsule, QivColors::Background::page.color());
        qivTextStyle(painter, QivTypography::labelMedium);
        qivForeground(painter, isChecked() ? QivColors::Text::onPrimary : QivColors::Text::secondary);
        painter.drawText(bounds, Qt::AlignCenter, text());
        if (hasFocus()) serverListFocusRing(painter, bounds, bounds.height() / 2);
    }
};

// The chips in a row, 8 apart; chips that do not fit go on to a further row
// rather than widening the card.
class ServerListChipBar final : public QWidget {
public:
    explicit ServerListChipBar(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setChips(std::vector<QAbstractButton*> chips) {
        chips_ = std::move(chips);
        updateGeometry();
        place();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return positions(width).second; }
    QSize sizeHint() const override { return {0, heightForWidth(width() > 0 ? width() : QWIDGETSIZE_MAX)}; }
    QSize minimumSizeHint() const override { return {0, heightForWidth(width() > 0 ? width() : QWIDGETSIZE_MAX)}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        place();
        // The height follows the width.
        if (height() != heightForWidth(width())) updateGeometry();
    }

private:
    std::pair<std::vector<QPoint>, int> positions(int width) const {
        const int spacing = int(ServerListPageView::chipSpacing);
        const int chipHeight = int(ServerListPageView::chipHeight);
        std::vector<QPoint> at;
        int x = 0;
        int y = 0;
        for (const QAbstractButton* chip : chips_) {
            const int w = chip->sizeHint().width();
            if (x > 0 && x + w > width) {
                x = 0;
                y += chipHeight + spacing;
            }
            at.emplace_back(x, y);
            x += w + spacing;
        }
        return {at, chips_.empty() ? 0 : y + chipHeight};
    }

    void place() {
        const auto [at, height] = positions(width());
        for (std::size_t i = 0; i < chips_.size(); ++i) chips_[i]->setGeometry(QRect(at[i], chips_[i]->sizeHint()));
    }

    std::vector<QAbstractButton*> chips_;
};

// Six grey cells where the servers will be.
class ServerListPlaceholderGrid final : public QWidget {
public:
    explicit ServerListPlaceholderGrid(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("placeholder"));
        setAccessibleName(QStringLiteral("正在加载服务器"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(
            FlexibleGrid{}.height(ServerListPageView::placeholderCount, int(ServerListPageView::placeholderHeight)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const FlexibleGrid grid;
        for (int i = 0; i < ServerListPageView::placeholderCount; ++i)
            painter.fillPath(
                serverListRounded(QRectF(grid.cell(i, width(), int(ServerListPageView::placeholderHeight))),
                                  ServerListPageView::placeholderRadius),
                QivColors::Background::page.color());
    }
};

// The header's ground: the page colour, radius 18.
class ServerListHeader final : public QWidget {
public:
    explicit ServerListHeader(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("header")); }

    static constexpr double padding = 16;
    static constexpr double radius = 18;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(serverListRounded(QRectF(rect()), radius), QivColors::Background::page.color());
    }
};

ElidedLabel* serverListLabel(const QString& text, const QivTextStyle& style, QivColorToken colour, QWidget* parent) {
    auto* label = new ElidedLabel(text, parent);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

double serverCardMarkWidth(ServerListPageView::ServerCard::Mark mark) {
    using Card = ServerListPageView::ServerCard;
    return mark == Card::Mark::Dot ? Card::dotSize : Card::markSize;
}

}  // namespace

// ---- the grid

// The server cards in three flexible columns, 12 apart; a row is as high as
// its tallest card and every card of the row takes that height.
class ServerListPageView::Grid final : public QWidget {
public:
    explicit Grid(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("grid"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    const std::vector<ServerCard*>& cards() const { return cards_; }
    void setCards(std::vector<ServerCard*> cards) {
        cards_ = std::move(cards);
        updateGeometry();
        place();
    }

    std::vector<QRect> cells(int width) const {
        const FlexibleGrid grid;
        std::vector<QRect> result;
        int top = 0;
        for (std::size_t start = 0; start < cards_.size(); start += std::size_t(grid.columns)) {
            const std::size_t end = std::min(cards_.size(), start + std::size_t(grid.columns));
            int rowHeight = 0;
            for (std::size_t i = start; i < end; ++i)
                rowHeight = std::max(rowHeight, ServerCard::naturalHeight(cards_[i]->fields().node));
            for (std::size_t i = start; i < end; ++i) {
                const QRect cell = grid.cell(int(i - start), width, rowHeight);
                result.emplace_back(cell.x(), top, cell.width(), rowHeight);
            }
            top += rowHeight + grid.spacing;
        }
        return result;
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const std::vector<QRect> all = cells(width);
        return all.empty() ? 0 : all.back().bottom() + 1;
    }
    QSize sizeHint() const override { return {0, heightForWidth(std::max(width(), 1))}; }
    QSize minimumSizeHint() const override {
        const FlexibleGrid grid;
        return {grid.columns * grid.minimumColumnWidth + (grid.columns - 1) * grid.spacing, 0};
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place() {
        const std::vector<QRect> all = cells(width());
        for (std::size_t i = 0; i < cards_.size(); ++i) cards_[i]->setGeometry(all[i]);
    }

    std::vector<ServerCard*> cards_;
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
    closeIfUnshown(nodeChoice_, target_, this);
}

QWidget* ServerListPageView::buildMainCard() {
    mainCard_ = new NodePageCard(VPNMetrics::heroRadius);
    mainCard_->setObjectName(QStringLiteral("main"));
    auto* stack = new QVBoxLayout(mainCard_);
    stack->setContentsMargins(int(mainPadding), int(mainPadding), int(mainPadding), int(mainPadding));
    stack->setSpacing(int(mainSpacing));

    back_ = new ServerListBackButton(backTitle(target_), mainCard_);
    back_->setObjectName(QStringLiteral("vpn.serverList.back"));
    connect(back_, &QAbstractButton::clicked, this, &ServerListPageView::goBack);
    stack->addWidget(back_, 0, Qt::AlignLeft);

    auto* header = new ServerListHeader(mainCard_);
    auto* headerRow = new QHBoxLayout(header);
    const int headerPadding = int(ServerListHeader::padding);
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

    placeholder_ = new ServerListPlaceholderGrid(mainCard_);
    auto* placeholderPage = new QWidget(mainCard_);
    auto* placeholderStack = new QVBoxLayout(placeholderPage);
    placeholderStack->setContentsMargins(0, 0, 0, 0);
    placeholder_->setParent(placeholderPage);
    placeholderStack->addWidget(placeholder_);
    placeholderStack->addStretch(1);
    placeholderPage->setObjectName(QStringLiteral("placeholderPage"));
    content->addWidget(placeholderPage, 1);

    failurePage_ = new QWidget(mainCard_);
    failurePage_->setObjectName(QStringLiteral("failurePage"));
    auto* failureStack = new QVBoxLayout(failurePage_);
    failureStack->setContentsMargins(0, 0, 0, 0);
    failureStack->setSpacing(12);
    failure_ = makeVPNLabel(QString(), QivTypography::cardTitle, QivColors::Text::primary, failurePage_,
                            Qt::AlignCenter, true);
    failure_->setObjectName(QStringLiteral("failure"));
    retry_ = new VPNButton(QStringLiteral("重试"), VPNSecondaryButtonStyle{retryHeight}, failurePage_);
    retry_->setObjectName(QStringLiteral("retry"));
    retry_->setFixedWidth(int(retryWidth));
    retry_->setFocusPolicy(Qt::TabFocus);
    connect(retry_, &QAbstractButton::clicked, this,
            [this] { spawn([this] { return nodeChoice_.reloadCatalog(); }, this); });
    failureStack->addStretch(1);
    failureStack->addWidget(failure_);
    failureStack->addWidget(retry_, 0, Qt::AlignHCenter);
    failureStack->addStretch(1);
    content->addWidget(failurePage_, 1);

    empty_ = makeVPNLabel(QStringLiteral("暂无可用节点"), QivTypography::body, QivColors::Text::tertiary, mainCard_,
                          Qt::AlignCenter);
    empty_->setObjectName(QStringLiteral("empty"));
    content->addWidget(empty_, 1);

    listPage_ = new QWidget(mainCard_);
    listPage_->setObjectName(QStringLiteral("listPage"));
    auto* list = new QVBoxLayout(listPage_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(int(mainSpacing));
    autoRow_ = new AutoRow(target_, listPage_);
    connect(autoRow_, &QAbstractButton::clicked, this, [this] { nodeChoice_.selectServerListAuto(); });
    list->addWidget(autoRow_);
    chipBar_ = new ServerListChipBar(listPage_);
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
    grid_ = new Grid(scrolled);
    scrolledStack->addWidget(grid_);
    note_ = makeVPNLabel(QStringLiteral("固定后每次都连接同一台服务器，出口 IP 稳定。"), QivTypography::caption,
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
    stack->addWidget(
        makeVPNLabel(QStringLiteral("固定服务器"), QivTypography::cardTitle, QivColors::Text::primary, pinCard_));
    pinText_ = makeVPNLabel(QString(), QivTypography::caption, QivColors::Text::secondary, pinCard_,
                            Qt::AlignLeft | Qt::AlignVCenter, true);
    pinText_->setObjectName(QStringLiteral("pinText"));
    stack->addWidget(pinText_);
    for (const char* tip : {"选择具体服务器后，每次连接都使用它", "所选服务器维护中时，可本次改用自动极速连接",
                            "已连接时改选需要重新连接"}) {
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

ServerListPageView::Content ServerListPageView::content(const VPNNodeChoiceState& places,
                                                        const ServerListTarget& target) {
    switch (places.catalogState.kind()) {
        case VPNLoadState::Kind::Idle:
        case VPNLoadState::Kind::Loading: return Content::Placeholder;
        case VPNLoadState::Kind::Failed: return Content::Failed;
        case VPNLoadState::Kind::Loaded: break;
    }
    return ServerListPresentation::nodes(places.catalog, target).empty() ? Content::Empty : Content::List;
}

QString ServerListPageView::backTitle(const ServerListTarget& target) {
    return target.provinceCode ? QStringLiteral("返回中国大陆省份") : QStringLiteral("返回选择节点");
}

QString ServerListPageView::autoPinningId(const ServerListTarget& target) {
    if (target.provinceCode) return QStringLiteral("province:") + QString::fromStdString(*target.provinceCode);
    return QStringLiteral("country:") + QString::fromStdString(target.countryCode);
}

bool ServerListPageView::isAutoPinning(const VPNNodeChoiceState& places, const ServerListTarget& target) {
    return places.pinningId == autoPinningId(target);
}

QString ServerListPageView::autoSubtitle(const ServerListTarget& target) {
    return QStringLiteral("由服务端在") + target.title + QStringLiteral("的可用服务器中选择");
}

QString ServerListPageView::autoSpokenLabel(bool selected) {
    return selected ? QStringLiteral("自动选择延迟最低的服务器，已选中") : QStringLiteral("自动选择延迟最低的服务器");
}

QString ServerListPageView::currentPinText(const VPNNodeChoiceState& places, const ServerListTarget& target) {
    const auto pinnedId = places.pinnedServerId();
    if (pinnedId && places.catalog) {
        if (const Node* node = places.catalog->node(pinnedId))
            return QStringLiteral("当前固定：") + places.countryName(node->countryCode) + QStringLiteral(" · ") +
                   QString::fromStdString(node->name);
    }
    if (places.isServerListAutoPinned(target))
        return QStringLiteral("当前固定：") + target.title + QStringLiteral("（自动选择服务器）");
    return QStringLiteral("当前未固定") + target.title + QStringLiteral("的服务器");
}

std::optional<QString> ServerListPageView::shownCity(const std::vector<Node>& nodes,
                                                     const std::optional<QString>& chosen) {
    if (!chosen) return std::nullopt;
    for (const auto& chip : ServerListPresentation::chips(nodes))
        if (chip.city == chosen) return chosen;
    return std::nullopt;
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
    const auto found = cardsById_.find(nodeId);
    return found == cardsById_.end() ? nullptr : found->second;
}

void ServerListPageView::refresh() {
    const VPNNodeChoiceState& places = nodeChoice_.state();
    const std::vector<Node> all = ServerListPresentation::nodes(places.catalog, target_);
    subtitle_->setText(ServerListPresentation::headerSubtitle(std::int64_t(all.size())));
    content_ = content(places, target_);
    placeholder_->parentWidget()->setVisible(content_ == Content::Placeholder);
    failurePage_->setVisible(content_ == Content::Failed);
    failure_->setText(places.catalogState.text());
    empty_->setVisible(content_ == Content::Empty);
    listPage_->setVisible(content_ == Content::List);

    const bool anyPinning = places.pinningId.has_value();
    if (content_ == Content::List) {
        autoRow_->setVisible(ServerListPresentation::showsAutoRow(all));
        autoRow_->set(places.isServerListAutoPinned(target_), isAutoPinning(places, target_), anyPinning);
        const std::optional<QString> shown = shownCity(all, city_);
        syncChips(ServerListPresentation::chips(all), shown);
        syncCards(ServerListPresentation::filtered(all, shown), places);
    } else {
        syncChips({}, std::nullopt);
        syncCards({}, places);
    }
    pinText_->setText(currentPinText(places, target_));
}

void ServerListPageView::syncChips(const std::vector<ServerListPresentation::CityChip>& chips,
                                   const std::optional<QString>& shown) {
    if (chips != chipValues_) {
        for (QAbstractButton* chip : chips_) {
            chip->hide();
            chip->deleteLater();
        }
        chips_.clear();
        chipValues_ = chips;
        for (const auto& value : chipValues_) {
            auto* chip = new ServerListChip(value.title, chipBar_);
            chip->setObjectName(QStringLiteral("chip.") + value.id());
            connect(chip, &QAbstractButton::clicked, this, [this, city = value.city] { setCity(city); });
            chip->show();
            chips_.push_back(chip);
        }
        static_cast<ServerListChipBar*>(chipBar_)->setChips(chips_);
    }
    chipBar_->setVisible(!chips_.empty());
    for (std::size_t i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(chipValues_[i].city == shown);
}

void ServerListPageView::syncCards(const std::vector<Node>& shown, const VPNNodeChoiceState& places) {
    const std::optional<std::string> pinnedId = places.pinnedServerId();
    std::map<std::string, ServerCard*> kept;
    std::vector<ServerCard*> order;
    for (const Node& node : shown) {
        if (kept.count(node.nodeId)) continue;
        ServerCard::Fields fields{node, pinnedId == node.nodeId,
                                  places.pinningId == QStringLiteral("node:") + QString::fromStdString(node.nodeId),
                                  places.pinningId.has_value()};
        auto action = [this, node] { nodeChoice_.selectServer(node); };
        ServerCard* card = nullptr;
        if (const auto found = cardsById_.find(node.nodeId); found != cardsById_.end()) {
            card = found->second;
            cardsById_.erase(found);
            card->setFields(std::move(fields));
            card->setAction(std::move(action));
        } else {
            card = new ServerCard(std::move(fields), std::move(action), grid_);
            card->show();
        }
        kept.emplace(node.nodeId, card);
        order.push_back(card);
    }
    // Later: a card may be the one whose press led here.
    for (auto& [id, card] : cardsById_) {
        card->hide();
        card->deleteLater();
    }
    cardsById_ = std::move(kept);
    grid_->setCards(std::move(order));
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

// ---- server card

ServerListPageView::ServerCard::ServerCard(Fields fields, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent),
      fields_(std::move(fields)),
      action_(std::move(action)),
      spinner_(new SmallSpinner(this)) {
    setObjectName(QStringLiteral("vpn.serverList.server"));
    makeOneAccessibleElement(*this);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
    applyFields();
}

void ServerListPageView::ServerCard::setFields(Fields fields) {
    if (fields == fields_) return;
    const bool taller = naturalHeight(fields.node) != naturalHeight(fields_.node);
    fields_ = std::move(fields);
    applyFields();
    if (taller) updateGeometry();
}

void ServerListPageView::ServerCard::applyFields() {
    setText(QString::fromStdString(fields_.node.name));
    setAccessibleName(spokenLabel(fields_));
    setEnabled(!fields_.disabled && isSelectable(fields_.node));
    spinner_->setVisible(fields_.isPinning);
    placeSpinner();
    update();
}

bool ServerListPageView::ServerCard::isSelectable(const Node& node) {
    return ServerListPresentation::isSelectable(node);
}

QivColorToken ServerListPageView::ServerCard::loadColour(const Node& node) {
    if (!node.available) return QivColors::Text::tertiary;
    if (!node.loadLevel) return QivColors::Text::success;
    switch (*node.loadLevel) {
        case LoadLevel::Normal: return QivColors::Text::success;
        case LoadLevel::Busy: return QivColors::Text::warning;
        case LoadLevel::Full: return QivColors::Text::danger;
        case LoadLevel::Maintenance:
        case LoadLevel::Unknown: break;
    }
    return QivColors::Text::tertiary;
}

ServerListPageView::ServerCard::Mark ServerListPageView::ServerCard::mark(const Fields& fields) {
    if (fields.isPinning) return Mark::Spinner;
    if (fields.isPinned) return Mark::Pinned;
    return Mark::Dot;
}

std::optional<QString> ServerListPageView::ServerCard::cityLine(const Node& node) {
    const QString city = NodeListPresentation::displayCity(node);
    if (city.isEmpty() || QString::fromStdString(node.name).contains(city)) return std::nullopt;
    return city;
}

QString ServerListPageView::ServerCard::spokenLabel(const Fields& fields) {
    QString label = QString::fromStdString(fields.node.name) + QStringLiteral("，") +
                    ServerListPresentation::cardSubtitle(fields.node);
    if (fields.isPinned) label += QStringLiteral("，已固定");
    if (!isSelectable(fields.node)) label += QStringLiteral("，不可选");
    return label;
}

QivColorToken ServerListPageView::ServerCard::nameColour(const Fields& fields) {
    return fields.isPinned ? QivColors::Text::brand : QivColors::Text::primary;
}

QivColorToken ServerListPageView::ServerCard::fillColour(const Fields& fields) {
    return fields.isPinned ? QivColors::Background::brandTint : QivColors::Background::page;
}

QivColorToken ServerListPageView::ServerCard::outlineColour(const Fields& fields) {
    return fields.isPinned ? QivColors::Brand::focus : serverListClear;
}

double ServerListPageView::ServerCard::opacity(const Node& node) {
    return isSelectable(node) ? 1.0 : unselectableOpacity;
}

int ServerListPageView::ServerCard::naturalHeight(const Node& node) {
    const double row = std::max(QivTypography::labelMedium.lineHeight, markSize);
    double content = row + spacing + QivTypography::micro.lineHeight;
    if (cityLine(node)) content += spacing + QivTypography::micro.lineHeight;
    return int(std::ceil(std::max(minimumHeight, content + 2 * padding)));
}

ServerListPageView::ServerCard::Parts ServerListPageView::ServerCard::parts(const Fields& fields, QSizeF size) {
    const Mark shown = mark(fields);
    const double left = padding;
    const double width = std::max(0.0, size.width() - 2 * padding);
    const double top = padding;
    const double rowHeight = std::max(QivTypography::labelMedium.lineHeight, markSize);

    Parts result;
    const double markWidth = std::min(serverCardMarkWidth(shown), width);
    const double markHeight = shown == Mark::Dot ? dotSize : markSize;
    result.mark = QRectF(left + width - markWidth, top + (rowHeight - markHeight) / 2, markWidth, markHeight);
    const double nameHeight = QivTypography::labelMedium.lineHeight;
    result.name =
        QRectF(left, top + (rowHeight - nameHeight) / 2, std::max(0.0, width - markWidth - minimumGap), nameHeight);
    result.subtitle = QRectF(left, top + rowHeight + spacing, width, QivTypography::micro.lineHeight);
    if (cityLine(fields.node))
        result.city = QRectF(left, result.subtitle.bottom() + spacing, width, QivTypography::micro.lineHeight);
    return result;
}

bool ServerListPageView::ServerCard::isSpinning() const {
    return spinner_->isSpinning();
}

QSize ServerListPageView::ServerCard::sizeHint() const {
    const double name = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(text());
    const double line = QFontMetricsF(QivTypography::micro.font())
                            .horizontalAdvance(ServerListPresentation::cardSubtitle(fields_.node));
    const double row = name + minimumGap + serverCardMarkWidth(mark());
    return {int(std::ceil(2 * padding + std::max(row, line))), naturalHeight(fields_.node)};
}

QSize ServerListPageView::ServerCard::minimumSizeHint() const {
    return {int(std::ceil(2 * padding + minimumGap + markSize)), naturalHeight(fields_.node)};
}

void ServerListPageView::ServerCard::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

void ServerListPageView::ServerCard::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ServerListPageView::ServerCard::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ServerListPageView::ServerCard::placeSpinner() {
    const QRectF at = parts().mark;
    spinner_->move((at.center() - QPointF(SmallSpinner::size, SmallSpinner::size) / 2).toPoint());
}

void ServerListPageView::ServerCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity(fields_.node) * (isDown() ? 0.85 : 1.0));
    const Parts parts = this->parts();
    const QRectF bounds(rect());
    painter.fillPath(serverListRounded(bounds, radius), fillColour(fields_).color());
    const QivColorToken outline = outlineColour(fields_);
    if (outline.alpha() > 0)
        serverListInnerBorder(painter, bounds, radius, outline, outlineWidth);
    else if (hasFocus())
        serverListFocusRing(painter, bounds, radius);
    else if (hovering_ && isEnabled())
        serverListInnerBorder(painter, bounds, radius, QivColors::Border::strong, 1);

    qivTextStyle(painter, QivTypography::labelMedium);
    qivForeground(painter, nameColour(fields_));
    painter.drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(std::floor(parts.name.width()))));

    switch (mark()) {
        case Mark::Spinner: break;  // the spinner draws itself
        case Mark::Pinned:
            painter.drawPixmap(parts.mark.topLeft(),
                               QivSymbol::pixmap(QStringLiteral("checkmark.circle.fill"), QivColors::Brand::focus,
                                                 QSize(int(markSize), int(markSize)), devicePixelRatioF()));
            break;
        case Mark::Dot: {
            QPainterPath dot;
            dot.addEllipse(parts.mark);
            painter.fillPath(dot, loadColour(fields_.node).color());
            break;
        }
    }

    qivTextStyle(painter, QivTypography::micro);
    qivForeground(painter, QivColors::Text::tertiary);
    const QFontMetrics metrics = painter.fontMetrics();
    painter.drawText(parts.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(ServerListPresentation::cardSubtitle(fields_.node), Qt::ElideRight,
                                        int(std::floor(parts.subtitle.width()))));
    if (parts.city)
        painter.drawText(
            *parts.city, Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(*cityLine(fields_.node), Qt::ElideRight, int(std::floor(parts.city->width()))));
}

// ---- automatic row

ServerListPageView::AutoRow::AutoRow(const ServerListTarget& target, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("vpn.serverList.auto"));
    makeOneAccessibleElement(*this);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(int(rowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(QStringLiteral("自动选择延迟最低的服务器"));
    setAccessibleName(autoSpokenLabel(false));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(padding), 0, int(padding), 0);
    row->setSpacing(int(spacing));
    badge_ = new FlagBadge(std::nullopt, badgeSize, this);
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = serverListLabel(text(), QivTypography::bodyMedium, QivColors::Text::primary, this);
    title_->setObjectName(QStringLiteral("title"));
    subtitle_ = serverListLabel(autoSubtitle(target), QivTypography::micro, QivColors::Text::tertiary, this);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    texts->addStretch(1);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    // The flexible gap: the texts take the slack, this keeps its least length.
    row->addSpacing(8);
    spinner_ = new SmallSpinner(this);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    check_ = new QLabel(this);
    check_->setObjectName(QStringLiteral("selected"));
    check_->setFixedSize(checkSize, checkSize);
    check_->setPixmap(QivSymbol::pixmap(QStringLiteral("checkmark.circle.fill"), QivColors::Brand::focus,
                                        QSize(checkSize, checkSize), devicePixelRatioF()));
    check_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(check_, 0, Qt::AlignVCenter);
    set(false, false, false);
}

void ServerListPageView::AutoRow::set(bool selected, bool pinning, bool disabled) {
    selected_ = selected;
    pinning_ = pinning;
    setAccessibleName(autoSpokenLabel(selected));
    const Mark shown = mark();
    spinner_->setVisible(shown == Mark::Spinner);
    check_->setVisible(shown == Mark::Selected);
    setEnabled(!disabled);
    update();
}

ServerListPageView::AutoRow::Mark ServerListPageView::AutoRow::mark() const {
    if (pinning_) return Mark::Spinner;
    if (selected_) return Mark::Selected;
    return Mark::None;
}

void ServerListPageView::AutoRow::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ServerListPageView::AutoRow::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ServerListPageView::AutoRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.fillPath(serverListRounded(bounds, radius),
                     (selected_ ? QivColors::Background::brandTint : QivColors::Background::card).color());
    if (selected_)
        serverListInnerBorder(painter, bounds, radius, QivColors::Brand::focus, selectedBorder);
    else if (hasFocus())
        serverListFocusRing(painter, bounds, radius);
    else
        serverListInnerBorder(painter, bounds, radius,
                              hovering_ && isEnabled() ? QivColors::Border::strong : QivColors::Border::default_,
                              border);
}

}  // namespace qiv
