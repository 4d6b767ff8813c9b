#include "SettingsFeature/Views/Messages/MessagesPageView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBreakingLabel.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "DesignKit/Views/QivRowsInSight.h"
#include "DesignKit/Views/QivToast.h"
#include "SettingsFeature/Messages/MessageLink.h"
#include "SettingsFeature/Messages/MessagesModel.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/Kit/PageStateView.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"
#include "SettingsFeature/Views/Kit/SettingsScrollArea.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QShowEvent>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>
#include <QtGui/QTextOption>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

namespace qiv {

namespace {

constexpr int messagesPageHeaderHeight = 27;
constexpr int messagesPageTabRadius = 14;
constexpr int messagesPageRowRadius = 14;
constexpr int messagesPageTileSize = 40;
constexpr int messagesPageTileRadius = 12;
constexpr int messagesPageGlyphSize = 17;
constexpr int messagesPageDotSize = 7;
constexpr int messagesPageDetailPadding = 32;
constexpr int messagesPageLinkWidth = 200;

// The stand-in glyphs for the category symbols the symbol set lacks.
QStringView messagesPageSymbol(OperationsNoticeCategory category) {
    switch (category) {
        case OperationsNoticeCategory::Membership: return u"star.fill";  // crown
        case OperationsNoticeCategory::Activity: return u"bolt.fill";    // tag
        case OperationsNoticeCategory::Node: return u"globe.asia.australia.fill";
        case OperationsNoticeCategory::Security: return u"checkmark.shield";
        case OperationsNoticeCategory::Update: return u"arrow.down.to.line";
        case OperationsNoticeCategory::System: return u"bell";
    }
    return u"bell";
}

QivColorToken messagesPageGlyphColour(OperationsNoticeCategory category) {
    const bool neutral = category == OperationsNoticeCategory::Update || category == OperationsNoticeCategory::System;
    return neutral ? QivColors::Icon::secondary : QivColors::Icon::onPrimary;
}

// The card's colour faded in over an edge of the tab strip where more tabs lie
// beyond it: the sign that the strip scrolls.
class MessagesPageTabFade final : public QWidget {
public:
    MessagesPageTabFade(Qt::Edge edge, QWidget* parent) : QWidget(parent), edge_(edge) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(edge == Qt::LeftEdge ? QStringLiteral("messagesTabsFadeLeading")
                                           : QStringLiteral("messagesTabsFadeTrailing"));
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor card = QivColors::Background::card.color();
        QLinearGradient fade(0, 0, width(), 0);
        QColor clear = card;
        clear.setAlpha(0);
        fade.setColorAt(edge_ == Qt::LeftEdge ? 1 : 0, clear);
        fade.setColorAt(edge_ == Qt::LeftEdge ? 0 : 1, card);
        painter.fillRect(rect(), fade);
    }

private:
    Qt::Edge edge_;
};

// The tab strip: indicators hidden, so a plain wheel scrolls it sideways, and
// a fade at each edge beyond which tabs lie.
class MessagesPageTabStrip : public QScrollArea {
public:
    static constexpr int fadeWidth = 28;

    MessagesPageTabStrip() {
        leading_ = new MessagesPageTabFade(Qt::LeftEdge, this);
        trailing_ = new MessagesPageTabFade(Qt::RightEdge, this);
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeFades(); });
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placeFades(); });
    }

protected:
    void wheelEvent(QWheelEvent* event) override {
        const QPoint delta = event->angleDelta();
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
        event->accept();
    }
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        placeFades();
    }

private:
    void placeFades() {
        const QScrollBar* bar = horizontalScrollBar();
        const QRect area = viewport()->geometry();
        const int width = std::min(fadeWidth, area.width() / 2);
        leading_->setGeometry(area.left(), area.top(), width, area.height());
        trailing_->setGeometry(area.right() + 1 - width, area.top(), width, area.height());
        leading_->setVisible(bar->value() > bar->minimum());
        trailing_->setVisible(bar->value() < bar->maximum());
        leading_->raise();
        trailing_->raise();
    }

    MessagesPageTabFade* leading_ = nullptr;
    MessagesPageTabFade* trailing_ = nullptr;
};

// A scroll area without indicators over a transparent page.
QScrollArea* messagesPageScrollArea(QWidget* content, Qt::Orientation orientation) {
    auto* area = orientation == Qt::Horizontal ? new MessagesPageTabStrip : new QScrollArea;
    dressSettingsScrollArea(*area, content);
    if (orientation == Qt::Horizontal) area->setFixedHeight(messagesPageHeaderHeight);
    return area;
}

// One category tab: the brand gradient behind on-primary text when selected.
class MessagesPageTab : public QAbstractButton {
public:
    MessagesPageTab(const QString& title, bool selected, QWidget* parent = nullptr) : QAbstractButton(parent) {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setProperty("selected", selected);
        setAccessibleName(title);
        setFixedSize(sizeHint());
    }

    QSize sizeHint() const override {
        return {QFontMetrics(QivTypography::labelMedium.font()).horizontalAdvance(text()) + 24,
                messagesPageHeaderHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) painter.setOpacity(0.5);
        const bool selected = property("selected").toBool();
        if (selected) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), messagesPageTabRadius, messagesPageTabRadius);
            painter.fillPath(shape, QBrush(QivGradients::primary().linearGradient()));
        }
        qivTextStyle(painter, QivTypography::labelMedium);
        qivForeground(painter, selected ? QivColors::Text::onPrimary : QivColors::Text::secondary);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The detail's title and body: plain text, selectable, and broken inside a
// word wider than the card, so a long unbroken title or body never runs off it.
class MessagesPageDetailText final : public QivBreakingLabel {
public:
    MessagesPageDetailText(const QString& text, const QivTextStyle& style, QivColorToken colour)
        : QivBreakingLabel(text) {
        qivTextStyle(*this, style);
        qivForeground(*this, colour);
    }
};

// One line of text cut to `width` and laid out, so a paint only draws its glyphs.
std::unique_ptr<QTextLayout> messagesPageLine(const QString& text, const QFont& font, int width) {
    auto layout = std::make_unique<QTextLayout>(QFontMetrics(font).elidedText(text, Qt::ElideRight, width), font);
    layout->setCacheEnabled(true);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) line.setLineWidth(width);
    layout->endLayout();
    return layout;
}

// Draws a line made by messagesPageLine centred in `line` high at `top`.
void messagesPageDrawLine(QPainter& painter, const QTextLayout& layout, int left, int top, int line) {
    if (layout.lineCount() == 0) return;
    layout.draw(&painter, QPointF(left, top + (line - layout.lineAt(0).height()) / 2));
}

}  // namespace

MessageRow::~MessageRow() = default;

MessageRow::MessageRow(const MessagesListRow& row, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
    setFixedHeight(rowHeight);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("messageRow-") + row.key);
    setRow(row);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void MessageRow::setRow(const MessagesListRow& row) {
    if (row.title != row_.title || row.summary != row_.summary) cut_ = Cut{};
    row_ = row;
    setAccessibleName((row_.unread ? SettingsStrings::messageUnreadPrefix() : QString()) + row_.title +
                      QStringLiteral("，") + row_.time);
    update();
}

const MessageRow::Cut& MessageRow::cutFor(int titleWidth, int summaryWidth) {
    // The title's room moves with the time's width; the summary's with the row's.
    const int key = titleWidth * 0x10000 + summaryWidth;
    if (cut_.width == key && cut_.unread == row_.unread) return cut_;
    ++layoutCount_;
    const QivTextStyle& titleStyle = row_.unread ? QivTypography::bodyMedium : QivTypography::body;
    cut_.width = key;
    cut_.unread = row_.unread;
    cut_.title = messagesPageLine(row_.title, titleStyle.font(), titleWidth);
    cut_.summary = messagesPageLine(row_.summary, QivTypography::caption.font(), summaryWidth);
    return cut_;
}

void MessageRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const OperationsContent& item = row_.item;
    if (row_.selected) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), messagesPageRowRadius, messagesPageRowRadius);
        painter.fillPath(shape, QivColors::Background::brandTint.color());
    }
    const int padding = 12;
    const QRectF tile(padding, padding, messagesPageTileSize, messagesPageTileSize);
    QPainterPath tileShape;
    tileShape.addRoundedRect(tile, messagesPageTileRadius, messagesPageTileRadius);
    switch (item.category) {
        case OperationsNoticeCategory::Node:
            painter.fillPath(tileShape, QBrush(QivGradients::primary().linearGradient()));
            break;
        case OperationsNoticeCategory::Membership:
            painter.fillPath(tileShape, QivColors::Status::warning.color());
            break;
        case OperationsNoticeCategory::Activity: painter.fillPath(tileShape, QivColors::Status::danger.color()); break;
        case OperationsNoticeCategory::Security: painter.fillPath(tileShape, QivColors::Status::success.color()); break;
        case OperationsNoticeCategory::Update:
        case OperationsNoticeCategory::System:
            painter.fillPath(tileShape, QivColors::Background::neutralTint.color());
            break;
    }
    const QSize glyph(messagesPageGlyphSize, messagesPageGlyphSize);
    const QPixmap symbol = QivSymbol::pixmap(messagesPageSymbol(item.category), messagesPageGlyphColour(item.category),
                                             glyph, devicePixelRatioF());
    painter.drawPixmap(QRectF(tile.center() - QPointF(glyph.width() / 2.0, glyph.height() / 2.0), QSizeF(glyph)),
                       symbol, QRectF(symbol.rect()));

    const bool unread = row_.unread;
    const int left = padding + messagesPageTileSize + 12;
    const int right = width() - padding;
    const QivTextStyle& titleStyle = unread ? QivTypography::bodyMedium : QivTypography::body;
    const int titleLine = int(titleStyle.lineHeight);
    const QString& time = row_.time;
    const QFontMetrics timeMetrics(QivTypography::micro.font());
    int timeRight = right;
    if (unread) {
        timeRight = right - messagesPageDotSize - 6;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QivColors::Text::danger.color());
        painter.drawEllipse(QRectF(right - messagesPageDotSize, padding + (titleLine - messagesPageDotSize) / 2.0,
                                   messagesPageDotSize, messagesPageDotSize));
    }
    const int timeLeft = timeRight - timeMetrics.horizontalAdvance(time);
    qivTextStyle(painter, QivTypography::micro);
    qivForeground(painter, QivColors::Text::tertiary);
    painter.drawText(QRect(timeLeft, padding, timeRight - timeLeft, titleLine), Qt::AlignVCenter | Qt::AlignLeft, time);

    const int titleWidth = std::max(0, timeLeft - 6 - left);
    const int summaryWidth = std::max(0, right - left);
    const Cut& cut = cutFor(titleWidth, summaryWidth);
    painter.save();
    painter.setClipRect(QRect(left, 0, summaryWidth, height()));
    qivForeground(painter, QivColors::Text::primary);
    messagesPageDrawLine(painter, *cut.title, left, padding, titleLine);

    const int summaryTop = padding + titleLine + 3;
    qivForeground(painter, unread ? QivColors::Text::secondary : QivColors::Text::tertiary);
    messagesPageDrawLine(painter, *cut.summary, left, summaryTop, int(QivTypography::caption.lineHeight));
    painter.restore();
}

MessagesRowList::MessagesRowList(MessagesListModel& model, QAbstractScrollArea& scroll,
                                 std::function<void(const std::string& id)> activated, QWidget* parent)
    : QWidget(parent), model_(model), scroll_(scroll), activated_(std::move(activated)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    rows_ = new MessagesRowsInSight(
        model_, scroll_, MessageRow::rowHeight,
        [this](const MessagesListRow& row, QWidget* parent) {
            return new MessageRow(
                row, [this, id = row.item.id] { activated_(id); }, parent);
        },
        this);
    rows_->setObjectName(QStringLiteral("messagesRowsInSight"));
    rows_->setSpacing(MessageRow::rowSpacing);
    rows_->setUpdate([](MessageRow& shown, const MessagesListRow& row) {
        shown.setRow(row);
        return true;
    });
    rows_->setFocusOf([](MessageRow& row) -> QWidget* { return &row; });
    stack->addWidget(rows_);
    // No room (nor the list's spacing) while nothing is listed.
    const auto follow = [this] { setVisible(model_.rowCount() > 0); };
    connect(&model_, &QAbstractItemModel::rowsInserted, this, follow);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(&model_, &QAbstractItemModel::modelReset, this, follow);
    setVisible(model_.rowCount() > 0);
}

std::vector<MessageRow*> MessagesRowList::rows() const {
    std::vector<MessageRow*> made;
    for (const MessagesListRow& row : model_.rows())
        if (MessageRow* widget = rows_->widget(row.key)) made.push_back(widget);
    return made;
}

MessageRow* MessagesRowList::row(const QString& id) const {
    return rows_->widget(id);
}

MessageRow* MessagesRowList::scrollTo(const QString& id) {
    const std::optional<int> at = model_.rowOf(id);
    if (!at) return nullptr;
    const int pitch = MessageRow::rowHeight + MessageRow::rowSpacing;
    const int top = rows_->mapTo(scroll_.viewport(), QPoint(0, *at * pitch)).y();
    QScrollBar* bar = scroll_.verticalScrollBar();
    if (top < 0) bar->setValue(bar->value() + top);
    const int bottom = top + MessageRow::rowHeight - scroll_.viewport()->height();
    if (bottom > 0) bar->setValue(bar->value() + bottom);
    rows_->place();
    return rows_->widget(id);
}

MessagesPageView::MessagesPageView(MessagesModel& model, bool stacked, Sleeper& sleeper, QWidget* parent)
    : QWidget(parent),
      model_(model),
      list_(model_),
      stacked_(stacked),
      refresh_(
          *this, model_, [this] { return model_.appear(); }, [this] { follow(); }) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    QPointer<MessagesModel> held(&model_);
    toast_ = QivToastOverlay::consuming(*this, sleeper, QivToastStyle::settings(), [held] {
        if (held && held->toast()) held->consumeToast();
    });
    // The rows follow the list model at once; the rest on the next turn.
    connect(&model_, &MessagesModel::changed, this, [this] {
        toast_->setText(model_.toast());
        refresh_.scheduleRebuild();
    });
    toast_->setText(model_.toast());
    build();
}

MessagesPageView::~MessagesPageView() {
    disconnect(&model_, nullptr, this, nullptr);
    delete std::exchange(toast_, nullptr);
}

void MessagesPageView::setStacked(bool stacked) {
    if (stacked_ == stacked) return;
    stacked_ = stacked;
    build();
}

void MessagesPageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh_.shown(*event);
}

void MessagesPageView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    refresh_.hidden(*event);
}

// The whole body, for the first time and for a new arrangement.
void MessagesPageView::build() {
    if (rows_) rowsScroll_ = rows_->verticalScrollBar()->value();
    // Never inside a control's own click (only the stacking and the constructor build).
    delete std::exchange(body_, nullptr);
    body_ = new QWidget(this);
    QWidget* list = makeList();
    auto* detail = new QWidget;
    detail->setObjectName(QStringLiteral("messagesDetail"));
    QivCardSurface::attach(*detail, SettingsMetrics::pageCardRadius);
    auto* detailStack = new QVBoxLayout(detail);
    detailStack->setContentsMargins(0, 0, 0, 0);
    detailCard_ = detail;
    if (stacked_) {
        auto* column = new QWidget;
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(int(SettingsMetrics::columnSpacing));
        list->setFixedHeight(stackedListHeight);
        detail->setMinimumHeight(stackedDetailMinimumHeight);
        stack->addWidget(list);
        stack->addWidget(detail, 1);
        column->setObjectName(QStringLiteral("messagesColumn"));
        auto* scroll = messagesPageScrollArea(column, Qt::Vertical);
        auto* outer = new QVBoxLayout(body_);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scroll);
    } else {
        auto* row = new QHBoxLayout(body_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(int(SettingsMetrics::columnSpacing));
        list->setFixedWidth(listWidth);
        row->addWidget(list);
        row->addWidget(detail, 1);
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(body_);
    body_->show();
    refresh_.rebuild();
    rows_->verticalScrollBar()->setValue(rowsScroll_);
}

// The parts made again after a change: the header, the list's state, the
// load-more control and the detail.
void MessagesPageView::follow() {
    if (!body_) return;
    if (tabs_) tabsScroll_ = tabs_->horizontalScrollBar()->value();
    QWidget* header = makeHeader();
    if (header_) {
        delete listStack_->replaceWidget(header_, header);
        delete header_.data();
    } else {
        listStack_->insertWidget(0, header);
    }
    header_ = header;
    header->show();

    delete state_.data();
    state_ = makeState();
    if (state_) {
        listStack_->insertWidget(1, state_, 1);
        state_->show();
    }
    rows_->setVisible(!state_);
    filteredEmpty_->setVisible(!state_ && list_.rowCount() == 0);

    delete loadMore_.data();
    loadMore_ = makeLoadMore();
    if (loadMore_) {
        rowsStack_->insertWidget(rowsStack_->count() - 1, loadMore_);
        loadMore_->show();
    }

    delete detail_.data();
    detail_ = makeDetail();
    detailCard_->layout()->addWidget(detail_);
    detail_->show();

    // Laid out now, so the selected tab can be brought into view.
    layout()->activate();
    body_->layout()->activate();
    for (auto* inner : body_->findChildren<QWidget*>()) {
        if (inner->layout()) inner->layout()->activate();
    }
    tabs_->horizontalScrollBar()->setValue(tabsScroll_);
    for (auto* tab : tabs_->widget()->findChildren<QAbstractButton*>()) {
        if (tab->property("selected").toBool()) tabs_->ensureWidgetVisible(tab, 0, 0);
    }
    if (toast_->view()) toast_->view()->raise();
}

QWidget* MessagesPageView::makeList() {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("messagesList"));
    QivCardSurface::attach(*card, SettingsMetrics::pageCardRadius);
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    listStack_ = stack;
    stack->addWidget(makeRows(), 1);
    return card;
}

QWidget* MessagesPageView::makeHeader() {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("messagesHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 20, 4);
    row->setSpacing(8);
    header->setFixedHeight(messagesPageHeaderHeight + 16 + 4);

    auto* tabs = new QWidget;
    auto* tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(6);
    tabRow->addWidget(makeCategoryButton(std::nullopt, SettingsStrings::messagesAll()));
    for (OperationsNoticeCategory category : allOperationsNoticeCategories) {
        tabRow->addWidget(makeCategoryButton(category, QString::fromUtf8(title(category))));
    }
    tabRow->addStretch(1);
    auto* tabArea = messagesPageScrollArea(tabs, Qt::Horizontal);
    tabArea->setObjectName(QStringLiteral("messagesTabs"));
    tabs_ = tabArea;
    row->addWidget(tabArea, 1);

    const bool marking = model_.markingAll();
    auto* markAll =
        new SettingsButton(marking ? SettingsStrings::messagesMarking() : SettingsStrings::messagesMarkPageRead(),
                           SettingsButtonStyle::link(QivColors::Brand::focus, QivTypography::labelMedium));
    markAll->setObjectName(QStringLiteral("messagesMarkAll"));
    markAll->setFixedSize(markAll->sizeHint());
    markAll->setEnabled(!marking && model_.unreadCount() > 0 &&
                        model_.loadState().kind() != MessagesModel::LoadState::Kind::Loading && !model_.loadingMore());
    QPointer<MessagesModel> model(&model_);
    connect(markAll, &QAbstractButton::clicked, this, [this, model] {
        refresh_.run([model]() -> QCoro::Task<void> {
            if (model) co_await model->markLoadedRead();
        });
    });
    row->addWidget(markAll);
    return header;
}

QAbstractButton* MessagesPageView::makeCategoryButton(std::optional<OperationsNoticeCategory> category,
                                                      const QString& title) {
    auto* tab = new MessagesPageTab(title, model_.category() == category);
    tab->setObjectName(QStringLiteral("messagesTab-") +
                       (category ? QString::fromLatin1(toWire(*category)) : QStringLiteral("all")));
    tab->setEnabled(!model_.markingAll());
    QPointer<MessagesModel> model(&model_);
    connect(tab, &QAbstractButton::clicked, this, [model, category] {
        if (model) model->filter(category);
    });
    return tab;
}

QWidget* MessagesPageView::makeState() {
    using Kind = MessagesModel::LoadState::Kind;
    const MessagesModel::LoadState& state = model_.loadState();
    const bool empty = model_.items().empty();
    QPointer<MessagesModel> model(&model_);
    QWidget* shown = nullptr;
    if (state.kind() == Kind::Idle || (state.kind() == Kind::Loading && empty)) {
        shown = new PageStateView(PageStateView::Loading{});
    } else if (state.kind() == Kind::Loaded && empty) {
        shown = new PageStateView(PageStateView::Empty{SettingsStrings::messagesEmpty()});
    } else if (state.kind() == Kind::Failed && empty) {
        shown = new PageStateView(PageStateView::Failed{state.text(), [this, model] {
                                                            refresh_.run([model]() -> QCoro::Task<void> {
                                                                if (model) co_await model->load();
                                                            });
                                                        }});
    } else {
        return nullptr;
    }
    shown->setObjectName(QStringLiteral("messagesState"));
    return shown;
}

QWidget* MessagesPageView::makeRows() {
    auto* rows = new QWidget;
    auto* stack = new QVBoxLayout(rows);
    stack->setContentsMargins(12, 0, 12, 12);
    stack->setSpacing(4);
    rowsStack_ = stack;
    QLabel* none =
        makeSettingsLabel(SettingsStrings::messagesNoneOfKind(), QivTypography::caption, QivColors::Text::tertiary);
    none->setObjectName(QStringLiteral("messagesFilteredEmpty"));
    none->setContentsMargins(0, 24, 0, 24);
    none->hide();
    filteredEmpty_ = none;
    stack->addWidget(none, 0, Qt::AlignHCenter);
    auto* area = messagesPageScrollArea(rows, Qt::Vertical);
    area->setObjectName(QStringLiteral("messagesRows"));
    rows_ = area;
    QPointer<MessagesModel> model(&model_);
    rowList_ = new MessagesRowList(
        list_, *area,
        [this, model](const std::string& id) {
            refresh_.run([model, id]() -> QCoro::Task<void> {
                if (model) co_await model->select(id);
            });
        },
        rows);
    stack->addWidget(rowList_);
    stack->addStretch(1);
    return area;
}

QWidget* MessagesPageView::makeLoadMore() {
    if (!model_.hasMore() || state_) return nullptr;
    QPointer<MessagesModel> model(&model_);
    const bool loading = model_.loadingMore();
    auto* more = new SettingsButton(loading ? SettingsStrings::loading() : SettingsStrings::loadMore(),
                                    SettingsButtonStyle::link(QivColors::Brand::focus, QivTypography::labelMedium));
    more->setObjectName(QStringLiteral("messagesLoadMore"));
    more->setEnabled(!loading);
    connect(more, &QAbstractButton::clicked, this, [this, model] {
        refresh_.run([model]() -> QCoro::Task<void> {
            if (model) co_await model->loadMore();
        });
    });
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 10, 0, 10);
    line->addWidget(more, 0, Qt::AlignHCenter);
    return holder;
}

QWidget* MessagesPageView::makeDetail() {
    const std::optional<OperationsContent> selected = model_.selected();
    if (selected) {
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        const int pad = messagesPageDetailPadding;
        stack->setContentsMargins(pad, pad, pad, pad);
        stack->setSpacing(0);
        QLabel* time =
            makeSettingsLabel(model_.detailTime(*selected), QivTypography::caption, QivColors::Text::tertiary);
        time->setObjectName(QStringLiteral("messageDetailTime"));
        stack->addWidget(time);
        stack->addSpacing(16);
        QLabel* heading = new MessagesPageDetailText(MessagesModel::shownTitle(*selected), QivTypography::headline,
                                                     QivColors::Text::primary);
        heading->setObjectName(QStringLiteral("messageDetailTitle"));
        stack->addWidget(heading);
        stack->addSpacing(16);
        QLabel* body = new MessagesPageDetailText(MessagesModel::shownBody(*selected), QivTypography::body,
                                                  QivColors::Text::secondary);
        body->setObjectName(QStringLiteral("messageDetailBody"));
        stack->addWidget(body);
        if (MessageLink::action(selected->link)) {
            stack->addSpacing(24);
            auto* link = new SettingsButton(SettingsStrings::messageOpenLink(),
                                            SettingsButtonStyle::gradient(44, 14, QivTypography::button));
            link->setObjectName(QStringLiteral("messageDetailLink"));
            link->setFixedWidth(messagesPageLinkWidth);
            QPointer<MessagesModel> model(&model_);
            connect(link, &QAbstractButton::clicked, this, [model] {
                if (model) model->openLink();
            });
            stack->addWidget(link, 0, Qt::AlignLeft);
        }
        stack->addStretch(1);
        return messagesPageScrollArea(content, Qt::Vertical);
    }
    if (!model_.items().empty()) {
        auto* placeholder = new QWidget;
        placeholder->setObjectName(QStringLiteral("messageDetailPlaceholder"));
        auto* stack = new QVBoxLayout(placeholder);
        stack->setSpacing(10);
        stack->addStretch(1);
        auto* symbol = new QLabel;
        symbol->setPixmap(
            QivSymbol::pixmap(u"envelope.open", QivColors::Icon::tertiary, QSize(30, 30), devicePixelRatioF()));
        stack->addWidget(symbol, 0, Qt::AlignHCenter);
        stack->addWidget(
            makeSettingsLabel(SettingsStrings::messagesSelectHint(), QivTypography::body, QivColors::Text::tertiary), 0,
            Qt::AlignHCenter);
        stack->addStretch(1);
        return placeholder;
    }
    return new QWidget;
}

}  // namespace qiv
