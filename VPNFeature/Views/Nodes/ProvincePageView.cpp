#include "VPNFeature/Views/Nodes/ProvincePageView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "DesignKit/Views/QivRowsInSightEngine.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/Presentation/ProvincePagePresentation.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Kit/NodePageLayout.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"
#include "VPNFeature/Views/Nodes/NodePageParts.h"
#include "VPNFeature/Views/Nodes/ProvinceCard.h"
#include "VPNFeature/Views/Nodes/ProvinceStat.h"

#include <QtCore/QEvent>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QShowEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qiv {

namespace {

using PPP = ProvincePagePresentation;

std::string provincePageMainland() {
    return std::string(NodeListPresentation::mainlandCode);
}

// "自动选择最快省份": a check mark while the automatic choice is the pin,
// then the title, on a rounded outlined field. Checked while it is the pin,
// which is also what it reports; only the model changes that.
class ProvincePageAutoButton final : public QAbstractButton {
public:
    static constexpr double height = 34;
    static constexpr double padding = 14;
    static constexpr double spacing = 6;
    static constexpr double radius = 10;
    static constexpr double border = 1;
    static constexpr int checkSize = 12;

    explicit ProvincePageAutoButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("vpn.provinces.auto"));
        setText(QString::fromUtf8(VPNStrings::autoFastestProvince));
        setAccessibleName(text());
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(int(height));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setChosen(bool chosen) {
        if (chosen == isChecked()) return;
        setChecked(chosen);
        updateGeometry();
    }

    QSize sizeHint() const override {
        double width = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(text()) + 2 * padding;
        if (isChecked()) width += checkSize + spacing;
        return {int(std::ceil(width)), int(height)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) painter.setOpacity(ProvincePageView::disabledOpacity);
        const bool chosen = isChecked();
        const QRectF bounds(rect());
        QPainterPath shape;
        shape.addRoundedRect(bounds, radius, radius);
        painter.fillPath(shape, (chosen ? QivColors::Background::brandTint : QivColors::Background::card).color());
        // The outline lies inside the edge.
        const double inset = border / 2;
        QPainterPath edge;
        edge.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
        painter.strokePath(edge, QPen(QivColors::Border::default_.color(), border));

        double x = padding;
        if (chosen) {
            const QPixmap check = QivSymbol::pixmap(QStringLiteral("checkmark"), QivColors::Text::brand,
                                                    QSize(checkSize, checkSize), devicePixelRatioF());
            painter.drawPixmap(QPointF(x, (bounds.height() - checkSize) / 2), check);
            x += checkSize + spacing;
        }
        qivTextStyle(painter, QivTypography::labelMedium);
        qivForeground(painter, QivColors::Text::brand);
        painter.drawText(QRectF(x, 0, bounds.width() - x - padding, bounds.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text());
    }
};

QLabel* provincePageWrapping(const QString& text, QivColorToken colour, QWidget* parent) {
    return makeVPNLabel(text, QivTypography::caption, colour, parent, Qt::AlignLeft | Qt::AlignTop, true);
}

QivElidedLabel* provincePageLine(const QivTextStyle& style, QivColorToken colour, QWidget* parent) {
    auto* label = new QivElidedLabel(QString(), {.tooltip = QivElidedLabel::Tooltip::None}, parent);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    return label;
}

}  // namespace

// The province cards in three flexible columns. A double click and the
// context menu work on every card, also on one that takes no clicks. The grid
// is as high as all its rows, but a card's widget is made only while its row
// is in sight of the scroll area (and one row beyond each edge, so the
// keyboard can move on) and goes when it scrolls away, so the page costs the
// same for a few provinces as for thousands (QivRowsInSightEngine: the one
// holding the keyboard stays wherever it is, Tab goes from card to card in
// the grid's order). A card kept in sight follows its fields in place.
class ProvincePageView::Grid final : public QWidget {
public:
    using Make = std::function<ProvinceCard*(const ProvinceCard::Fields&, QWidget* parent)>;

    Grid(ProvincePageView& page, QScrollArea& scroll, Make make)
        : page_(page),
          scroll_(scroll),
          make_(std::move(make)),
          engine_(
              *this, [this] { return inSight(); },
              [this](const QivRowsInSightEngine::Row& row, QWidget* parent) -> QWidget* {
                  ProvinceCard* card = make_(fields_[std::size_t(row.index)], parent);
                  card->installEventFilter(this);
                  return card;
              }) {
        setObjectName(QStringLiteral("provinces"));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        engine_.setLocate([this](const QString& key) -> std::optional<QivRowsInSightEngine::Row> {
            const std::optional<std::size_t> at = indexOf(key.toStdString());
            if (!at) return std::nullopt;
            return QivRowsInSightEngine::Row{key, int(*at), cell(*at)};
        });
        engine_.follow(scroll_);
    }

    int count() const { return int(fields_.size()); }
    // The cards made now, in grid order.
    std::vector<ProvinceCard*> cards() const {
        std::vector<ProvinceCard*> made;
        for (QWidget* card : engine_.inOrder()) made.push_back(static_cast<ProvinceCard*>(card));
        return made;
    }
    ProvinceCard* card(const std::string& code) const {
        return static_cast<ProvinceCard*>(engine_.widget(QString::fromStdString(code)));
    }
    // The cell of a province in the grid; empty when it is not listed.
    QRect cellOf(const std::string& code) const {
        const std::optional<std::size_t> at = indexOf(code);
        return at ? cell(*at) : QRect();
    }

    void setFields(std::vector<ProvinceCard::Fields> fields) {
        fields_ = std::move(fields);
        // The cards of provinces that went go; the others follow their fields
        // once the made cards are settled (updating a card can move the
        // keyboard and with it the grid).
        std::map<QString, ProvinceCard::Fields> wanted;
        for (const ProvinceCard::Fields& each : fields_)
            wanted.emplace(QString::fromStdString(each.province.provinceCode), each);
        std::vector<std::pair<QString, ProvinceCard::Fields>> kept;
        engine_.retireUnless([&](const QString& key, QWidget&) {
            const auto found = wanted.find(key);
            if (found == wanted.end()) return false;
            kept.emplace_back(key, found->second);
            return true;
        });
        for (const auto& [key, each] : kept)
            if (QWidget* card = engine_.widget(key)) static_cast<ProvinceCard&>(*card).setFields(each);
        place();
    }

    // Makes, places and drops the cards for what the scroll area shows now.
    void place() { engine_.place(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return FlexibleGrid{}.height(count(), int(cellHeight)); }
    QSize sizeHint() const override { return {0, heightForWidth(width())}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    // A disabled card handles no event itself but its filters still see them.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* card = qobject_cast<ProvinceCard*>(watched);
        if (!card) return QWidget::eventFilter(watched, event);
        switch (event->type()) {
            case QEvent::MouseButtonDblClick:
                // Left to the card as well: a card that takes clicks selects its province.
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                    page_.doubleClicked(card->fields().province);
                break;
            case QEvent::ContextMenu:
                page_.showContextMenu(card->fields().province, static_cast<QContextMenuEvent*>(event)->globalPos());
                event->accept();
                return true;
            default: break;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    std::vector<QivRowsInSightEngine::Row> inSight() const {
        const FlexibleGrid grid;
        const int pitch = int(cellHeight) + grid.spacing;
        QWidget* port = scroll_.viewport();
        const int top = port->isAncestorOf(this) ? mapFrom(port, QPoint(0, 0)).y() : 0;
        const int rows = (count() + grid.columns - 1) / grid.columns;
        const int firstRow = std::max(0, top / pitch - 1);
        const int lastRow = std::min(rows - 1, (top + port->height()) / pitch + 1);
        std::vector<QivRowsInSightEngine::Row> cells;
        for (int row = firstRow; row <= lastRow; ++row) {
            const std::size_t start = std::size_t(row) * std::size_t(grid.columns);
            const std::size_t end = std::min(fields_.size(), start + std::size_t(grid.columns));
            for (std::size_t i = start; i < end; ++i)
                cells.push_back({QString::fromStdString(fields_[i].province.provinceCode), int(i), cell(i)});
        }
        return cells;
    }
    QRect cell(std::size_t index) const { return FlexibleGrid{}.cell(int(index), width(), int(cellHeight)); }
    std::optional<std::size_t> indexOf(const std::string& code) const {
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].province.provinceCode == code) return i;
        return std::nullopt;
    }

    ProvincePageView& page_;
    QScrollArea& scroll_;
    Make make_;
    std::vector<ProvinceCard::Fields> fields_;
    QivRowsInSightEngine engine_;
};

ProvincePageView::ProvincePageView(VPNNodeChoiceModel& nodeChoice, bool stacked, QWidget* parent)
    : QWidget(parent), nodeChoice_(nodeChoice), stacked_(stacked) {
    setObjectName(QStringLiteral("vpn.provinces"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    frame_ = new NodePageFrame(stacked_, int(stackedMainMinimumHeight), this);
    outer->addWidget(frame_);
    frame_->setMainCard(buildMainCard());
    frame_->addSideCard(buildSelectedCard());
    frame_->addSideCard(buildInformationCard());

    refresh();
    connect(&nodeChoice_, &VPNNodeChoiceModel::changed, this, &ProvincePageView::refresh);
}

ProvincePageView::~ProvincePageView() {
    cancelAppearanceTask();
}

QWidget* ProvincePageView::buildMainCard() {
    main_ = new NodePageCard(VPNMetrics::heroRadius);
    main_->setObjectName(QStringLiteral("main"));
    auto* stack = new QVBoxLayout(main_);
    stack->setContentsMargins(int(mainPadding), int(mainPadding), int(mainPadding), int(mainPadding));
    stack->setSpacing(int(mainSpacing));

    auto* header = new NodePageHeader(main_);
    auto* row = new QHBoxLayout(header);
    const int headerPadding = int(NodePageHeader::padding);
    row->setContentsMargins(headerPadding, headerPadding, headerPadding, headerPadding);
    row->setSpacing(int(headerSpacing));
    row->addWidget(new FlagBadge(provincePageMainland(), badgeSize, header), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(makeVPNLabel(QString::fromUtf8(VPNStrings::inboundLineTitle), QivTypography::pageTitle,
                                  QivColors::Text::primary, header));
    summary_ = provincePageLine(QivTypography::caption, QivColors::Text::secondary, header);
    summary_->setObjectName(QStringLiteral("summary"));
    texts->addWidget(summary_);
    row->addLayout(texts, 1);
    // The flexible gap keeps at least this much beyond the row's spacing.
    row->addSpacing(8);
    auto* automatic = new ProvincePageAutoButton(header);
    connect(automatic, &QAbstractButton::clicked, this, [this] { nodeChoice_.selectFastestProvince(); });
    auto_ = automatic;
    row->addWidget(auto_, 0, Qt::AlignVCenter);
    stack->addWidget(header);

    content_ = new QStackedWidget(main_);
    content_->setObjectName(QStringLiteral("content"));

    auto* waiting = new QWidget(content_);
    auto* waitingStack = new QVBoxLayout(waiting);
    waitingStack->setContentsMargins(0, 0, 0, 0);
    placeholder_ = new NodePagePlaceholderGrid(placeholderCount, int(cellHeight), waiting);
    waitingStack->addWidget(placeholder_);
    waitingStack->addStretch(1);
    content_->addWidget(waiting);

    provinceList_ = new QWidget(content_);
    provinceList_->setObjectName(QStringLiteral("provinceList"));
    auto* listStack = new QVBoxLayout(provinceList_);
    listStack->setContentsMargins(0, 0, 0, 0);
    listStack->setSpacing(int(mainSpacing));
    // However many areas the answer names, only the chips in sight are made.
    chipRow_ = new NodePageChipRows(
        [this](const NodePageChipRows::Chip& value, QWidget* parent) -> QAbstractButton* {
            auto* chip = new NodePageChip(value.title, parent);
            chip->setObjectName(value.id);
            const std::optional<AreaCode> area = chipAreas_.at(value.id);
            chip->setChecked(area == area_);
            connect(chip, &QAbstractButton::clicked, this, [this, area] { setArea(area); });
            return chip;
        },
        provinceList_);
    chipRow_->setObjectName(QStringLiteral("areaChips"));
    listStack->addWidget(chipRow_);
    provinceScroll_ = new QScrollArea(provinceList_);
    provinceScroll_->setFrameShape(QFrame::NoFrame);
    provinceScroll_->setWidgetResizable(true);
    provinceScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    provinceScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    provinceScroll_->viewport()->setAutoFillBackground(false);
    grid_ = new Grid(*this, *provinceScroll_, [this](const ProvinceCard::Fields& fields, QWidget* parent) {
        auto* card = new ProvinceCard(
            fields.province, fields.isSelected, fields.isPinned, fields.isPinning,
            [this, code = fields.province.provinceCode] { setSelectedCode(code); }, parent);
        card->setObjectName(QString::fromStdString(fields.province.provinceCode));
        return card;
    });
    provinceScroll_->setWidget(grid_);
    // The scroll area fills what it holds; the grid lies on the card.
    grid_->setAutoFillBackground(false);
    listStack->addWidget(provinceScroll_, 1);
    content_->addWidget(provinceList_);

    auto* failure = new NodePageFailurePane(content_);
    failure_ = failure;
    failure_->setObjectName(QStringLiteral("failure"));
    failureMessage_ = failure->message();
    retry_ = failure->retry();
    connect(retry_, &QAbstractButton::clicked, this, &ProvincePageView::spawnLoad);
    content_->addWidget(failure_);

    stack->addWidget(content_, 1);
    return main_;
}

QWidget* ProvincePageView::buildSelectedCard() {
    selectedCard_ = new NodePageCard(VPNMetrics::sideCardRadius);
    selectedCard_->setObjectName(QStringLiteral("selected"));
    const int padding = int(VPNMetrics::sideCardPadding);
    auto* stack = new QVBoxLayout(selectedCard_);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(14);
    stack->addWidget(makeVPNLabel(QString::fromUtf8(VPNStrings::selectedLine), QivTypography::cardTitle,
                                  QivColors::Text::primary, selectedCard_));
    selectedEmpty_ = makeVPNLabel(QString::fromUtf8(VPNStrings::selectProvinceHint), QivTypography::caption,
                                  QivColors::Text::tertiary, selectedCard_);
    selectedEmpty_->setObjectName(QStringLiteral("empty"));
    stack->addWidget(selectedEmpty_);

    selectedDetails_ = new QWidget(selectedCard_);
    selectedDetails_->setObjectName(QStringLiteral("details"));
    auto* details = new QVBoxLayout(selectedDetails_);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(14);

    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    line->addWidget(new FlagBadge(provincePageMainland(), badgeSize, selectedDetails_), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    selectedTitle_ = provincePageLine(QivTypography::pageTitle, QivColors::Text::primary, selectedDetails_);
    selectedTitle_->setObjectName(QStringLiteral("title"));
    selectedExit_ = provincePageLine(QivTypography::caption, QivColors::Text::secondary, selectedDetails_);
    selectedExit_->setObjectName(QStringLiteral("exit"));
    texts->addWidget(selectedTitle_);
    texts->addWidget(selectedExit_);
    line->addLayout(texts, 1);
    details->addLayout(line);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    const char* names[] = {"latency", "load", "nodes"};
    for (std::size_t i = 0; i < stats_.size(); ++i) {
        stats_[i] = new ProvinceStat(QString(), QString(), selectedDetails_);
        stats_[i]->setObjectName(QString::fromLatin1(names[i]));
        tiles->addWidget(stats_[i], 1);
    }
    details->addLayout(tiles);

    connect_ = new QivButton(QString(), QivButtonStyle::secondary(buttonHeight), selectedDetails_);
    connect_->setObjectName(QStringLiteral("vpn.connectProvince"));
    connect(connect_, &QAbstractButton::clicked, this, [this] {
        if (const auto province = selected()) nodeChoice_.selectProvince(*province);
    });
    details->addWidget(connect_);

    servers_ = new QivButton(QString(), QivButtonStyle::link(QivColors::Brand::focus), selectedDetails_);
    servers_->setObjectName(QStringLiteral("vpn.provinceServers"));
    // As wide as the card, the title centred.
    servers_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(servers_, &QAbstractButton::clicked, this, [this] {
        if (const auto province = selected()) nodeChoice_.openServerList(*province);
    });
    details->addWidget(servers_);

    stack->addWidget(selectedDetails_);
    return selectedCard_;
}

QWidget* ProvincePageView::buildInformationCard() {
    informationCard_ = new NodePageCard(VPNMetrics::sideCardRadius);
    informationCard_->setObjectName(QStringLiteral("information"));
    const int padding = int(VPNMetrics::sideCardPadding);
    auto* stack = new QVBoxLayout(informationCard_);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(10);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(new FlagBadge(provincePageMainland(), infoBadgeSize, informationCard_), 0, Qt::AlignVCenter);
    heading->addWidget(makeVPNLabel(QString::fromUtf8(VPNStrings::inboundNotesTitle), QivTypography::cardTitle,
                                    QivColors::Text::primary, informationCard_),
                       1);
    stack->addLayout(heading);

    for (const QString& text :
         {QString::fromUtf8(VPNStrings::inboundNoteServices), QString::fromUtf8(VPNStrings::inboundNoteOthers)}) {
        auto* bullet = new QHBoxLayout;
        bullet->setSpacing(6);
        bullet->addWidget(provincePageWrapping(QStringLiteral("·"), QivColors::Text::secondary, informationCard_), 0,
                          Qt::AlignTop);
        QLabel* line = provincePageWrapping(text, QivColors::Text::secondary, informationCard_);
        line->setObjectName(QStringLiteral("bullet"));
        bullet->addWidget(line, 1);
        stack->addLayout(bullet);
    }
    QLabel* tip =
        provincePageWrapping(QString::fromUtf8(VPNStrings::provinceTip), QivColors::Brand::focus, informationCard_);
    tip->setObjectName(QStringLiteral("tip"));
    stack->addWidget(tip);
    return informationCard_;
}

void ProvincePageView::setArea(std::optional<AreaCode> area) {
    if (area == area_) return;
    area_ = area;
    refresh();
}

void ProvincePageView::setSelectedCode(std::optional<std::string> code) {
    if (code == selectedCode_) return;
    selectedCode_ = std::move(code);
    refresh();
}

std::optional<ProvinceSummary> ProvincePageView::selected() const {
    return PPP::selected(nodeChoice_.state(), selectedCode_);
}

std::vector<QAbstractButton*> ProvincePageView::areaChips() const {
    return chipRow_->made();
}

QAbstractButton* ProvincePageView::areaChip(std::optional<AreaCode> area) const {
    // The first chip of the area has the area's own id.
    return chipRow_->chip(NodeListPresentation::AreaChip{area, {}}.id());
}

std::vector<ProvinceCard*> ProvincePageView::provinceCards() const {
    return grid_->cards();
}

ProvinceCard* ProvincePageView::provinceCard(const std::string& provinceCode) const {
    return grid_->card(provinceCode);
}

ProvinceCard* ProvincePageView::scrollToProvince(const std::string& provinceCode) {
    const QRect cell = grid_->cellOf(provinceCode);
    if (cell.isEmpty()) return nullptr;
    provinceScroll_->ensureVisible(cell.center().x(), cell.center().y(), 0, cell.height() / 2);
    grid_->place();
    return grid_->card(provinceCode);
}

void ProvincePageView::refresh() {
    const VPNNodeChoiceState& places = nodeChoice_.state();
    summary_->setText(PPP::summaryText(places));
    auto* automatic = static_cast<ProvincePageAutoButton*>(auto_);
    automatic->setChosen(PPP::pinnedMainlandCountry(places));
    automatic->setEnabled(!places.pinningId);

    switch (PPP::content(places.areasState)) {
        case PPP::Content::Placeholder: content_->setCurrentWidget(placeholder_->parentWidget()); break;
        case PPP::Content::Provinces: content_->setCurrentWidget(provinceList_); break;
        case PPP::Content::Failed:
            failureMessage_->setText(places.areasState.text());
            content_->setCurrentWidget(failure_);
            break;
    }
    refreshChips();
    refreshCards();
    refreshSelected();
}

void ProvincePageView::refreshChips() {
    const std::vector<NodeListPresentation::AreaChip> values = NodeListPresentation::areaChips(nodeChoice_.state().areas);
    std::vector<NodePageChipRows::Chip> chips;
    chips.reserve(values.size());
    chipAreas_.clear();
    std::map<QString, int> named;
    for (const NodeListPresentation::AreaChip& value : values) {
        // An area the answer names again keeps a chip of its own.
        const QString word = value.id();
        const int times = ++named[word];
        const QString id = times == 1 ? word : word + QLatin1Char('-') + QString::number(times);
        chipAreas_.emplace(id, value.area);
        chips.push_back({id, value.title});
    }
    chipRow_->setChips(std::move(chips));
    for (QAbstractButton* chip : chipRow_->made()) chip->setChecked(chipAreas_.at(chip->objectName()) == area_);
}

void ProvincePageView::refreshCards() {
    const VPNNodeChoiceState& places = nodeChoice_.state();
    const std::vector<ProvinceSummary> provinces = NodeListPresentation::provinces(places.areas, area_);
    const std::optional<ProvinceSummary> chosen = selected();
    const std::optional<std::string> pinned = PPP::pinnedProvince(places);
    auto fieldsOf = [&](const ProvinceSummary& province) {
        return ProvinceCard::Fields{province, chosen && chosen->provinceCode == province.provinceCode,
                                    pinned == province.provinceCode, PPP::isPinning(places, province)};
    };
    const int before = grid_->count();
    std::vector<ProvinceCard::Fields> fields;
    fields.reserve(provinces.size());
    for (const ProvinceSummary& province : provinces) fields.push_back(fieldsOf(province));
    grid_->setFields(std::move(fields));
    if (grid_->count() != before) {
        grid_->updateGeometry();
        // The scroll area hears nothing of a new grid height by itself: this
        // makes it size the grid again.
        provinceScroll_->setWidgetResizable(true);
    }
}

void ProvincePageView::refreshSelected() {
    const VPNNodeChoiceState& places = nodeChoice_.state();
    const std::optional<ProvinceSummary> province = selected();
    selectedEmpty_->setVisible(!province);
    selectedDetails_->setVisible(province.has_value());
    if (!province) return;

    selectedTitle_->setText(places.provinceTitle(*province));
    selectedExit_->setText(PPP::exitText(places, *province));
    const auto tiles = PPP::stats(*province);
    for (std::size_t i = 0; i < stats_.size(); ++i) stats_[i]->set(tiles[i].value, tiles[i].label);

    const QString connectTitle = PPP::connectTitle(*province);
    connect_->setText(connectTitle);
    connect_->setAccessibleName(connectTitle);
    const bool canConnect = !ProvinceCard::isUnavailable(*province) && !places.pinningId;
    connect_->setEnabled(canConnect);
    connect_->setDimmedOpacity(canConnect ? 1.0 : disabledOpacity);

    const QString serversTitle = PPP::serversTitle(*province);
    servers_->setText(serversTitle);
    servers_->setAccessibleName(serversTitle);
    servers_->setVisible(PPP::canDrillDown(places, *province));
}

QMenu* ProvincePageView::makeContextMenu(const ProvinceSummary& province, QWidget* parent) {
    const VPNNodeChoiceState& places = nodeChoice_.state();
    auto* menu = new QMenu(parent);
    QAction* connectLine =
        menu->addAction(PPP::connectTitle(province), this, [this, province] { nodeChoice_.selectProvince(province); });
    connectLine->setObjectName(QStringLiteral("connect"));
    // No second pin while one runs.
    connectLine->setEnabled(!ProvinceCard::isUnavailable(province) && !places.pinningId);
    if (PPP::canDrillDown(places, province)) {
        QAction* servers = menu->addAction(QString::fromUtf8(VPNStrings::viewServers), this,
                                           [this, province] { nodeChoice_.openServerList(province); });
        servers->setObjectName(QStringLiteral("servers"));
    }
    return menu;
}

void ProvincePageView::showContextMenu(const ProvinceSummary& province, const QPoint& globalPos) {
    QMenu* menu = makeContextMenu(province, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void ProvincePageView::doubleClicked(const ProvinceSummary& province) {
    nodeChoice_.openServerList(province);
}

void ProvincePageView::spawnLoad() {
    spawn([this] { return nodeChoice_.loadAreas(); }, this);
}

void ProvincePageView::cancelAppearanceTask() {
    if (appearanceTask_) appearanceTask_->cancel();
}

void ProvincePageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window restored from being minimised is no new appearance.
    if (event->spontaneous()) return;
    cancelAppearanceTask();
    appearanceTask_ = spawn([this] { return nodeChoice_.loadAreas(); }, this);
}

void ProvincePageView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    cancelAppearanceTask();
}

void ProvincePageView::setStacked(bool stacked) {
    if (stacked == stacked_) return;
    stacked_ = stacked;
    frame_->setStacked(stacked_);
}

}  // namespace qiv
