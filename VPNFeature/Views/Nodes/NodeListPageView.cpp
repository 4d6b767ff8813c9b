#include "VPNFeature/Views/Nodes/NodeListPageView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Kit/NodePageLayout.h"
#include "VPNFeature/Views/Kit/PageKeys.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"
#include "VPNFeature/Views/Nodes/AutoCard.h"
#include "VPNFeature/Views/Nodes/CountryRowView.h"
#include "VPNFeature/Views/Nodes/CurrentLineCard.h"
#include "VPNFeature/Views/Nodes/InboundCard.h"
#include "VPNFeature/Views/Nodes/SegmentPicker.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>

#include <algorithm>
#include <map>
#include <utility>

namespace qiv {

namespace {

const QString nodeListSearchPrompt = QString::fromUtf8(VPNStrings::nodeSearchPrompt);

// The magnifying glass and the field on a rounded page-coloured box; a click
// anywhere on the box goes to the field.
class NodeListSearchBox final : public QWidget {
public:
    explicit NodeListSearchBox(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("vpn.nodes.searchBox"));
        setFixedHeight(int(NodeListPageView::searchHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::IBeamCursor);
        auto* row = new QHBoxLayout(this);
        const int padding = int(NodeListPageView::searchPadding);
        row->setContentsMargins(padding, 0, padding, 0);
        row->setSpacing(int(NodeListPageView::searchSpacing));

        const QSize iconSize(NodeListPageView::searchIconSize, NodeListPageView::searchIconSize);
        auto* icon = new QLabel(this);
        icon->setFixedSize(iconSize);
        icon->setPixmap(
            QivSymbol::pixmap(u"magnifyingglass", QivColors::Icon::tertiary, iconSize, devicePixelRatioF()));
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon, 0, Qt::AlignVCenter);

        field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("vpn.nodes.search"));
        field->setFrame(false);
        field->setPlaceholderText(nodeListSearchPrompt);
        field->setAccessibleName(nodeListSearchPrompt);
        qivTextStyle(*field, QivTypography::body);
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, QivColors::Text::primary.color());
        palette.setColor(QPalette::PlaceholderText, QivColors::Text::tertiary.color());
        palette.setColor(QPalette::Base, Qt::transparent);
        field->setPalette(palette);
        row->addWidget(field, 1, Qt::AlignVCenter);
        setFocusProxy(field);
    }

    QLineEdit* field = nullptr;

protected:
    void mousePressEvent(QMouseEvent*) override { field->setFocus(Qt::MouseFocusReason); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        const double radius = NodeListPageView::searchRadius;
        box.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(box, QivColors::Background::page.color());
    }
};

// Grey bars where the rows will be. Only whole bars are drawn, as many of the
// eight as the room takes.
class NodeListPlaceholder final : public QWidget {
public:
    explicit NodeListPlaceholder(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("vpn.nodes.loading"));
        setAccessibleName(QString::fromUtf8(VPNStrings::loadingNodes));
    }

    static int barsFitting(int height) {
        const double pitch = NodeListPageView::placeholderBarHeight + NodeListPageView::placeholderSpacing;
        const int fitting = int((height + NodeListPageView::placeholderSpacing) / pitch);
        return std::clamp(fitting, 0, NodeListPageView::placeholderBars);
    }

    static QRectF bar(int index, int width) {
        const double pitch = NodeListPageView::placeholderBarHeight + NodeListPageView::placeholderSpacing;
        return QRectF(0, index * pitch, width, NodeListPageView::placeholderBarHeight);
    }

    QSize sizeHint() const override {
        const int bars = NodeListPageView::placeholderBars;
        return {0,
                int(bars * NodeListPageView::placeholderBarHeight + (bars - 1) * NodeListPageView::placeholderSpacing)};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = NodeListPageView::placeholderRadius;
        for (int i = 0; i < barsFitting(height()); ++i) {
            QPainterPath shape;
            shape.addRoundedRect(bar(i, width()), radius, radius);
            painter.fillPath(shape, QivColors::Background::page.color());
        }
    }
};

// The column titles over the rows, the same widths as the rows' columns.
QWidget* nodeListHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("vpn.nodes.header"));
    auto* row = new QHBoxLayout(header);
    const int padding = int(CountryRowView::padding);
    row->setContentsMargins(padding, 0, padding, 0);
    row->setSpacing(0);
    auto title = [header](const char* text) {
        QLabel* label = makeVPNLabel(QString::fromUtf8(text), QivTypography::micro, QivColors::Text::tertiary, header);
        return label;
    };
    QLabel* country = title(VPNStrings::columnCountry);
    country->setObjectName(QStringLiteral("country"));
    row->addWidget(country, 1);
    QLabel* latency = title(VPNStrings::columnLatency);
    latency->setObjectName(QStringLiteral("latency"));
    latency->setFixedWidth(int(CountryRowView::latencyWidth));
    row->addWidget(latency);
    QLabel* load = title(VPNStrings::columnLoad);
    load->setObjectName(QStringLiteral("load"));
    load->setFixedWidth(int(CountryRowView::loadWidth));
    row->addWidget(load);
    auto* actions = new QWidget(header);
    actions->setObjectName(QStringLiteral("actions"));
    actions->setFixedWidth(int(CountryRowView::actionsWidth));
    row->addWidget(actions);
    return header;
}

QCoro::Task<void> nodeListLoadAreasIfNone(VPNNodeChoiceModel& nodeChoice) {
    if (nodeChoice.state().areas) co_return;
    co_await nodeChoice.loadAreas();
}

}  // namespace

NodeListPageView::NodeListPageView(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, bool stacked,
                                   QWidget* parent)
    : QWidget(parent), connection_(connection), nodeChoice_(nodeChoice), stacked_(stacked) {
    setObjectName(QStringLiteral("vpn.nodes"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    frame_ = new NodePageFrame(stacked_, int(stackedPanelMinimumHeight), this);
    outer->addWidget(frame_);

    buildPanel();
    frame_->setMainCard(panel_);
    currentLine_ = new CurrentLineCard(connection_, nodeChoice_);
    frame_->addSideCard(currentLine_);
    inbound_ = new InboundCard(nodeChoice_);
    frame_->addSideCard(inbound_);

    keys_ = new PageKeys(*this);
    keys_->add(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { focusSearch(); });
    keys_->add(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { reload(); });

    connect(&nodeChoice_, &VPNNodeChoiceModel::changed, this, &NodeListPageView::refresh);
    refresh();
}

NodeListPageView::~NodeListPageView() {
    // Nothing is drawn again while the page goes; the rows follow rowModel_,
    // which goes before the widgets do.
    disconnect(&nodeChoice_, nullptr, this, nullptr);
    delete std::exchange(rowViews_, nullptr);
}

void NodeListPageView::buildPanel() {
    panel_ = new NodePageCard(VPNMetrics::heroRadius);
    panel_->setObjectName(QStringLiteral("vpn.nodes.list"));
    panel_->installEventFilter(this);
    auto* stack = new QVBoxLayout(panel_);
    const int padding = int(panelPadding);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(int(panelSpacing));

    auto* topBar = new QHBoxLayout;
    topBar->setSpacing(int(topBarSpacing));
    auto* searchBox = new NodeListSearchBox(panel_);
    searchBox_ = searchBox;
    searchField_ = searchBox->field;
    connect(searchField_, &QLineEdit::textChanged, this, &NodeListPageView::refresh);
    topBar->addWidget(searchBox_, 1, Qt::AlignVCenter);
    picker_ = new SegmentPicker(NodeListPresentation::segments(std::nullopt), segment_, panel_);
    connect(picker_, &SegmentPicker::selectionChanged, this, [this](Segment segment) {
        segment_ = segment;
        refresh();
    });
    topBar->addWidget(picker_, 0, Qt::AlignVCenter);
    stack->addLayout(topBar);

    autoCard_ = new AutoCard(connection_, nodeChoice_, panel_);
    stack->addWidget(autoCard_);

    contentStack_ = new QStackedWidget(panel_);
    placeholder_ = new NodeListPlaceholder(contentStack_);
    contentStack_->addWidget(placeholder_);
    contentStack_->addWidget(buildList());
    empty_ =
        makeVPNLabel(QString(), QivTypography::body, QivColors::Text::tertiary, contentStack_, Qt::AlignCenter, true);
    empty_->setObjectName(QStringLiteral("vpn.nodes.empty"));
    contentStack_->addWidget(empty_);
    auto* failure = new NodePageFailurePane(contentStack_);
    failurePane_ = failure;
    failurePane_->setObjectName(QStringLiteral("vpn.nodes.failed"));
    failure_ = failure->message();
    retry_ = failure->retry();
    retry_->setObjectName(QStringLiteral("vpn.nodes.retry"));
    connect(retry_, &QAbstractButton::clicked, this, &NodeListPageView::reload);
    contentStack_->addWidget(failurePane_);
    stack->addWidget(contentStack_, 1);
}

QWidget* NodeListPageView::buildList() {
    list_ = new QWidget(contentStack_);
    auto* stack = new QVBoxLayout(list_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(int(panelSpacing));
    header_ = nodeListHeader(list_);
    stack->addWidget(header_);

    rowsArea_ = new QScrollArea(list_);
    rowsArea_->setObjectName(QStringLiteral("vpn.nodes.rows"));
    rowsArea_->setFrameShape(QFrame::NoFrame);
    rowsArea_->setWidgetResizable(true);
    rowsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rowsArea_->viewport()->setAutoFillBackground(false);
    rowsArea_->viewport()->installEventFilter(this);
    rowsColumn_ = new QWidget;
    auto* column = new QVBoxLayout(rowsColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    rowsArea_->setWidget(rowsColumn_);
    // The scroll area fills what it holds; the rows lie on the card.
    rowsColumn_->setAutoFillBackground(false);
    // A row is made only while in sight; it keeps its view by its country
    // code, so hover and focus stay with it.
    rowViews_ = new QivRowsInSight<QivKeyedRow<CountryRow>, CountryRowView>(
        rowModel_, *rowsArea_, int(CountryRowView::rowHeight),
        [this](const QivKeyedRow<CountryRow>& row, QWidget* parent) {
            return new CountryRowView(nodeChoice_, row.value, parent);
        },
        rowsColumn_);
    rowViews_->setObjectName(QStringLiteral("vpn.nodes.rowsInSight"));
    rowViews_->setSpacing(int(rowSpacing));
    rowViews_->setUpdate([](CountryRowView& view, const QivKeyedRow<CountryRow>& row) {
        view.setRow(row.value);
        return true;
    });
    rowViews_->setFocusOf([](CountryRowView& view) -> QWidget* { return &view; });
    column->addWidget(rowViews_);
    column->addStretch(1);
    stack->addWidget(rowsArea_, 1);
    return list_;
}

QString NodeListPageView::search() const {
    return searchField_->text();
}

void NodeListPageView::refresh() {
    using NLP = NodeListPresentation;
    const NLP::Page shown = NLP::page(nodeChoice_.state(), segment_, search());

    // The chosen segment stays while the picker is hidden.
    picker_->setSegments(shown.segments);
    picker_->setSelection(segment_);
    picker_->setVisible(shown.showsSegments);

    if (inbound_->isHidden() == shown.showsInboundCard) {
        inbound_->setVisible(shown.showsInboundCard);
        frame_->relayout();
    }

    content_ = shown.content;
    showRows(shown.rows);
    switch (content_) {
        case Content::Placeholder: contentStack_->setCurrentWidget(placeholder_); break;
        case Content::Rows: contentStack_->setCurrentWidget(list_); break;
        case Content::Empty:
            empty_->setText(shown.emptyText);
            contentStack_->setCurrentWidget(empty_);
            break;
        case Content::Failed:
            failure_->setText(shown.failure);
            contentStack_->setCurrentWidget(failurePane_);
            break;
    }
}

void NodeListPageView::showRows(std::vector<CountryRow> rows) {
    if (rows == rows_) return;
    rowModel_.set(rows, [](const CountryRow& row) { return QString::fromStdString(row.countryCode); });
    rows_ = std::move(rows);
}

std::vector<CountryRowView*> NodeListPageView::rowViews() const {
    std::vector<CountryRowView*> made;
    for (const auto& row : rowModel_.rows())
        if (CountryRowView* view = rowViews_->widget(row.key)) made.push_back(view);
    return made;
}

CountryRowView* NodeListPageView::rowView(const std::string& countryCode) const {
    return rowViews_->widget(QString::fromStdString(countryCode));
}

CountryRowView* NodeListPageView::scrollToRow(const std::string& countryCode) {
    const QString key = QString::fromStdString(countryCode);
    const std::optional<int> at = rowModel_.rowOf(key);
    if (!at) return nullptr;
    const int pitch = int(CountryRowView::rowHeight) + int(rowSpacing);
    rowsArea_->ensureVisible(0, rowViews_->y() + *at * pitch + int(CountryRowView::rowHeight) / 2, 0,
                             int(CountryRowView::rowHeight) / 2);
    rowViews_->place();
    return rowViews_->widget(key);
}

void NodeListPageView::alignHeaderWithRows() {
    // The rows are narrower by the scroll bar beside them; so is the header.
    const int bar = rowsArea_->width() - rowsArea_->viewport()->width();
    const int padding = int(CountryRowView::padding);
    header_->layout()->setContentsMargins(padding, 0, padding + std::max(bar, 0), 0);
}

void NodeListPageView::focusSearch() {
    searchField_->setFocus(Qt::ShortcutFocusReason);
}

void NodeListPageView::reload() {
    spawn([&nodeChoice = nodeChoice_] { return nodeChoice.reloadCatalog(); }, this);
}

void NodeListPageView::listShown() {
    if (areasTask_) areasTask_->cancel();
    areasTask_ = spawn([&nodeChoice = nodeChoice_] { return nodeListLoadAreasIfNone(nodeChoice); }, this);
}

void NodeListPageView::listHidden() {
    if (areasTask_) areasTask_->cancel();
    areasTask_.reset();
}

bool NodeListPageView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_ && !event->spontaneous()) {
        if (event->type() == QEvent::Show) listShown();
        if (event->type() == QEvent::Hide) listHidden();
    }
    if (rowsArea_ && watched == rowsArea_->viewport() && event->type() == QEvent::Resize) alignHeaderWithRows();
    return QWidget::eventFilter(watched, event);
}

void NodeListPageView::setStacked(bool stacked) {
    if (stacked == stacked_) return;
    stacked_ = stacked;
    frame_->setStacked(stacked_);
}

}  // namespace qiv
