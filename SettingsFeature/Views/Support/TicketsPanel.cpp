#include "SettingsFeature/Views/Support/TicketsPanel.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "DesignKit/Views/QivRowsInSight.h"
#include "SettingsFeature/Support/SupportCenterModel.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/About/AboutViewParts.h"
#include "SettingsFeature/Views/Kit/PageStateView.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"
#include "SettingsFeature/Views/Kit/SettingsScrollArea.h"
#include "SettingsFeature/Views/Kit/StatusText.h"
#include "SettingsFeature/Views/Support/TicketMessagesView.h"

#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <utility>

namespace qiv {

namespace {

constexpr int ticketsPanelHeadingBottom = 8;
constexpr int ticketsPanelRowLineGap = 2;
constexpr int ticketsPanelMoreGap = 10;
constexpr int ticketsPanelDetailSpacing = 12;
constexpr int ticketsPanelAppendWidth = 160;
constexpr int ticketsPanelNewHeight = 34;

struct TicketRowLines {
    QRect title;
    QRect status;
};

// The title's line over the status's, centred in the row, left of "›".
TicketRowLines ticketRowLines(QSize row) {
    const int chevronWidth = QFontMetrics(QivTypography::cardTitle.font()).horizontalAdvance(QStringLiteral("›"));
    const int titleLine = int(QivTypography::bodyMedium.lineHeight);
    const int statusLine = int(QivTypography::caption.lineHeight);
    const int top = (row.height() - titleLine - ticketsPanelRowLineGap - statusLine) / 2;
    const int textWidth = std::max(0, row.width() - chevronWidth - 8);
    return {QRect(0, top, textWidth, titleLine),
            QRect(0, top + titleLine + ticketsPanelRowLineGap, textWidth, statusLine)};
}

}  // namespace

TicketStatusLook TicketStatusLook::of(const std::string& status) {
    return {SupportTicketsModel::statusText(status),
            status == "resolved" ? QivColors::Text::success : QivColors::Text::tertiary};
}

TicketRow::TicketRow(const SupportTicketsListRow& row, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), title_(new QivElidedLabel(QString(), {.tooltip = QivElidedLabel::Tooltip::None}, this)) {
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    qivTextStyle(*title_, QivTypography::bodyMedium);
    qivForeground(*title_, QivColors::Text::primary);
    show(row);
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void TicketRow::show(const SupportTicketsListRow& row) {
    status_ = {row.status, row.resolved ? QivColors::Text::success : QivColors::Text::tertiary};
    setText(row.title);
    title_->setText(row.title);
    setAccessibleName(text() + QStringLiteral("，") + status_.label);
    update();
}

QSize TicketRow::sizeHint() const {
    return {0, rowHeight};
}

void TicketRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, 0, width(), 1), QivColors::Border::divider.color());

    const QFontMetrics chevronMetrics(QivTypography::cardTitle.font());
    const QString chevron = QStringLiteral("›");
    const int chevronWidth = chevronMetrics.horizontalAdvance(chevron);
    qivTextStyle(painter, QivTypography::cardTitle);
    qivForeground(painter, QivColors::Text::tertiary);
    painter.drawText(QRect(width() - chevronWidth, 0, chevronWidth, height()), Qt::AlignVCenter | Qt::AlignRight,
                     chevron);

    const TicketRowLines lines = ticketRowLines(size());
    qivTextStyle(painter, QivTypography::caption);
    qivForeground(painter, status_.token);
    painter.drawText(lines.status, Qt::AlignVCenter | Qt::AlignLeft, status_.label);
}

void TicketRow::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    title_->setGeometry(ticketRowLines(size()).title);
}

TicketsPanel::TicketsPanel(SupportCenterModel& center, SupportTicketsModel& model, QWidget* parent)
    : QWidget(parent), center_(center), model_(model), list_(model), refresh_(*this, model_, {}, [this] {
          rebuild();
      }) {
    setObjectName(QStringLiteral("ticketsPanel"));
    QivCardSurface::attach(*this, SettingsMetrics::pageCardRadius);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(inset, inset, inset, inset);
    stack->setSpacing(0);
    connect(&model_, &SupportTicketsModel::changed, this, [this] { refresh_.scheduleRebuild(); });
    refresh_.rebuild();
}

TicketsPanel::~TicketsPanel() {
    disconnect(&model_, nullptr, this, nullptr);
}

void TicketsPanel::rebuildNow() {
    refresh_.rebuildNow();
}

void TicketsPanel::load(bool more) {
    QPointer<SupportTicketsModel> model(&model_);
    refresh_.run([model, more]() -> QCoro::Task<void> {
        if (model) co_await model->load(more);
    });
}

void TicketsPanel::rebuild() {
    const std::optional<OperationsTicket> current = model_.current();
    Shown now{!model_.items().empty(), model_.cursor(), model_.loadState(), current};
    if (shown_ == now) return;
    shown_ = std::move(now);
    // The offset stays for the same list or conversation only.
    const std::string shown = current ? "ticket:" + current->id : std::string("list");
    if (scroll_ && scrolled_ == shown) scrollOffset_ = scroll_->verticalScrollBar()->value();
    if (scrolled_ != shown) scrollOffset_ = 0;
    scrolled_ = shown;
    scroll_ = nullptr;

    // The keyboard stays on the panel: on the control of the same name, else the panel itself.
    QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = body_ && focused && body_->isAncestorOf(focused);
    const QString focusedName = hadFocus ? focused->objectName() : QString();
    delete std::exchange(body_, nullptr);
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader(!current));
    column->addSpacing(headerBottom);
    if (current) {
        column->addWidget(makeDetail(*current), 1);
    } else {
        QLabel* heading =
            makeSettingsLabel(SettingsStrings::ticketsTitle(), QivTypography::pageTitle, QivColors::Text::primary);
        heading->setObjectName(QStringLiteral("ticketsHeading"));
        column->addWidget(heading);
        column->addSpacing(ticketsPanelHeadingBottom);
        column->addWidget(makeList(), 1);
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(body_);
    body_->show();
    if (hadFocus) {
        QWidget* again = focusedName.isEmpty() ? nullptr : body_->findChild<QWidget*>(focusedName);
        (again ? again : this)->setFocus(Qt::OtherFocusReason);
    }
    if (scroll_) {
        body_->layout()->activate();
        if (auto* area = qobject_cast<QScrollArea*>(scroll_.data())) area->widget()->adjustSize();
        scroll_->verticalScrollBar()->setValue(scrollOffset_);
    }
}

QWidget* TicketsPanel::makeHeader(bool listing) {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("ticketsHeader"));
    // As high with "提交新问题" as without it, so "返回" stays put between list and conversation.
    header->setFixedHeight(ticketsPanelNewHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* back = new AboutBackLink;
    back->setObjectName(QStringLiteral("ticketsBack"));
    QPointer<SupportCenterModel> center(&center_);
    connect(back, &QAbstractButton::clicked, this, [center] {
        if (center) center->backToHome();
    });
    row->addWidget(back, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (listing) {
        auto* create =
            new SettingsButton(SettingsStrings::ticketsNew(),
                               SettingsButtonStyle::gradient(ticketsPanelNewHeight, 10, QivTypography::labelMedium));
        create->setObjectName(QStringLiteral("ticketsNew"));
        create->setFixedSize(create->sizeHint());
        connect(create, &QAbstractButton::clicked, this, [center] {
            if (center) center->composer().startNew();
        });
        row->addWidget(create, 0, Qt::AlignVCenter);
    }
    return header;
}

QWidget* TicketsPanel::makeList() {
    using Kind = LoadState::Kind;
    const LoadState& state = model_.loadState();
    const bool empty = model_.items().empty();
    QWidget* shown = nullptr;
    if (state.kind() == Kind::Idle || (state.kind() == Kind::Loading && empty)) {
        shown = new PageStateView(PageStateView::Loading{});
    } else if (state.kind() == Kind::Failed && empty) {
        shown = new PageStateView(PageStateView::Failed{state.text(), [this] { load(false); }});
    } else if (empty) {
        shown = new PageStateView(PageStateView::Empty{SettingsStrings::ticketsEmpty()});
    } else {
        return makeRows();
    }
    shown->setObjectName(QStringLiteral("ticketsState"));
    return shown;
}

QWidget* TicketsPanel::makeRows() {
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("ticketsRows"));
    scroll_ = area;
    auto* rows = new QWidget;
    auto* stack = new QVBoxLayout(rows);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // Row by row while the rows show, and only those in sight: a rebuild starts them from the list afresh.
    QPointer<SupportTicketsModel> held(&model_);
    auto* column = new TicketRows(
        list_, *area, TicketRow::rowHeight,
        [held](const SupportTicketsListRow& row, QWidget* parent) {
            auto* line = new TicketRow(
                row,
                [held, id = row.key.toStdString()] {
                    if (held) held->open(id);
                },
                parent);
            line->setObjectName(QStringLiteral("ticketRow-") + row.key);
            return line;
        },
        rows);
    column->setObjectName(QStringLiteral("ticketsRowsColumn"));
    column->setUpdate([](TicketRow& shown, const SupportTicketsListRow& row) {
        shown.show(row);
        return true;
    });
    column->setFocusOf([](TicketRow& row) -> QWidget* { return &row; });
    rows_ = column;
    stack->addWidget(column);
    if (!model_.cursor().empty()) {
        auto* more = new SettingsButton(SettingsStrings::loadMore(),
                                        SettingsButtonStyle::link(QivColors::Brand::focus, QivTypography::labelMedium));
        more->setObjectName(QStringLiteral("ticketsLoadMore"));
        more->setFixedSize(more->sizeHint());
        connect(more, &QAbstractButton::clicked, this, [this] { load(true); });
        stack->addSpacing(ticketsPanelMoreGap);
        stack->addWidget(more, 0, Qt::AlignHCenter);
        stack->addSpacing(ticketsPanelMoreGap);
    }
    stack->addStretch(1);
    dressSettingsScrollArea(*area, rows);
    return area;
}

TicketRow* TicketsPanel::rowWidget(const QString& id) const {
    return rows_ ? rows_->widget(id) : nullptr;
}

int TicketsPanel::rowsMade() const {
    return rows_ ? rows_->made() : 0;
}

QWidget* TicketsPanel::makeDetail(const OperationsTicket& ticket) {
    auto* detail = new QWidget;
    detail->setObjectName(QStringLiteral("ticketDetail"));
    auto* stack = new QVBoxLayout(detail);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(ticketsPanelDetailSpacing);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* title = new QivElidedLabel(SupportTicketsModel::shownTitle(ticket));
    qivTextStyle(*title, QivTypography::pageTitle);
    qivForeground(*title, QivColors::Text::primary);
    title->setObjectName(QStringLiteral("ticketDetailTitle"));
    headerRow->addWidget(title, 1);
    const TicketStatusLook look = TicketStatusLook::of(ticket.status);
    auto* status = new StatusText(look.label, look.token);
    status->setObjectName(QStringLiteral("ticketDetailStatus"));
    headerRow->addWidget(status, 0, Qt::AlignVCenter);
    stack->addWidget(header);

    auto* messages = new TicketMessagesView(ticket.messages);
    messages->setObjectName(QStringLiteral("ticketMessages"));
    scroll_ = messages;
    stack->addWidget(messages, 1);

    auto* append = new SettingsButton(SettingsStrings::ticketAppend(),
                                      SettingsButtonStyle::gradient(40, 12, QivTypography::bodyMedium));
    append->setObjectName(QStringLiteral("ticketAppend"));
    append->setFixedWidth(ticketsPanelAppendWidth);
    QPointer<SupportCenterModel> center(&center_);
    connect(append, &QAbstractButton::clicked, this, [center, id = ticket.id] {
        if (center) center->composer().startAppend(id);
    });
    stack->addWidget(append, 0, Qt::AlignLeft);
    return detail;
}

}  // namespace qiv
