#include "VPNFeature/Views/Nodes/CountryRowView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "DesignKit/Views/QivToast.h"
#include "ShellFeature/Pages/DesignFrame.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Kit/LatencyLabel.h"
#include "VPNFeature/Views/Kit/LoadBarView.h"
#include "VPNFeature/Views/Kit/OneAccessibleElement.h"
#include "VPNFeature/Views/Kit/SmallSpinner.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

namespace qiv {

namespace {

constexpr int countryRowCheckSize = 16;
constexpr int countryRowChevronSize = 11;

// The drill-down chevron: a plain button 22 wide and 30 high.
class CountryRowChevron final : public QAbstractButton {
public:
    explicit CountryRowChevron(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(22, 30);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QSize size(countryRowChevronSize, countryRowChevronSize);
        const QPixmap chevron =
            QivSymbol::pixmap(QStringLiteral("chevron.right"), QivColors::Icon::tertiary, size, devicePixelRatioF());
        painter.drawPixmap(QRect(QPoint(), size).translated(rect().center() - QRect(QPoint(), size).center()), chevron);
    }
};

QWidget* countryRowColumn(double width, QWidget* parent) {
    auto* column = new QWidget(parent);
    column->setFixedWidth(int(width));
    column->setAttribute(Qt::WA_TransparentForMouseEvents);
    return column;
}

QivElidedLabel* countryRowLabel(const QivTextStyle& style, QivColorToken colour, QWidget* parent) {
    auto* label = new QivElidedLabel(QString(), {.tooltip = QivElidedLabel::Tooltip::None}, parent);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

CountryRowView::CountryRowView(VPNNodeChoiceModel& nodeChoice, CountryRow row, QWidget* parent)
    : QAbstractButton(parent), nodeChoice_(nodeChoice), row_(std::move(row)) {
    setObjectName(QStringLiteral("vpn.nodes.country"));
    makeOneAccessibleElement(*this);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(int(rowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Its texts and buttons are widgets of their own; a toast may lie between them.
    QivToastOverlay::markAsFrame(*this);

    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(int(padding), 0, int(padding), 0);
    columns->setSpacing(0);

    auto* country = new QHBoxLayout;
    country->setSpacing(12);
    badge_ = new FlagBadge(row_.countryCode, badgeSize, this);
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    country->addWidget(badge_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    name_ = countryRowLabel(QivTypography::bodyMedium, QivColors::Text::primary, this);
    name_->setObjectName(QStringLiteral("name"));
    subtitle_ = countryRowLabel(QivTypography::micro, QivColors::Text::tertiary, this);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    texts->addStretch(1);
    texts->addWidget(name_);
    texts->addWidget(subtitle_);
    texts->addStretch(1);
    country->addLayout(texts, 1);
    columns->addLayout(country, 1);

    QWidget* latencyColumn = countryRowColumn(latencyWidth, this);
    auto* latencyStack = new QHBoxLayout(latencyColumn);
    latencyStack->setContentsMargins(0, 0, 0, 0);
    latency_ = new LatencyLabel(row_.latencyMs, latencyColumn);
    latencyStack->addWidget(latency_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    latencyStack->addStretch(1);
    columns->addWidget(latencyColumn);

    QWidget* loadColumn = countryRowColumn(loadWidth, this);
    auto* loadStack = new QHBoxLayout(loadColumn);
    loadStack->setContentsMargins(0, 0, 0, 0);
    load_ = new LoadBarView(row_.load, loadBarWidth, loadColumn);
    loadStack->addWidget(load_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    loadStack->addStretch(1);
    columns->addWidget(loadColumn);

    // Its buttons take the clicks; the rest goes to the row.
    auto* actionsColumn = new QWidget(this);
    actionsColumn->setFixedWidth(int(actionsWidth));
    auto* actions = new QHBoxLayout(actionsColumn);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    provincesLink_ = new QivButton(QString::fromUtf8(VPNStrings::expandProvinces),
                                   QivButtonStyle::link(QivColors::Brand::focus), actionsColumn);
    provincesLink_->setObjectName(QStringLiteral("provinces"));
    provincesLink_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(provincesLink_, &QAbstractButton::clicked, this, &CountryRowView::openProvinces);
    actions->addWidget(provincesLink_, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    spinner_ = new SmallSpinner(actionsColumn);
    QivToastOverlay::markAsText(*spinner_);
    actions->addWidget(spinner_, 0, Qt::AlignVCenter);
    check_ = new QLabel(actionsColumn);
    check_->setObjectName(QStringLiteral("pinned"));
    check_->setFixedSize(countryRowCheckSize, countryRowCheckSize);
    check_->setPixmap(QivSymbol::pixmap(QStringLiteral("checkmark.circle.fill"), QivColors::Brand::focus,
                                        QSize(countryRowCheckSize, countryRowCheckSize), devicePixelRatioF()));
    check_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The mark of the pinned country is read as its text.
    QivToastOverlay::markAsText(*check_);
    actions->addWidget(check_, 0, Qt::AlignVCenter);
    drillDown_ = new CountryRowChevron(actionsColumn);
    drillDown_->setObjectName(QStringLiteral("drillDown"));
    connect(drillDown_, &QAbstractButton::clicked, this, [this] {
        if (row_.hasAreas)
            openProvinces();
        else
            openServers();
    });
    actions->addWidget(drillDown_, 0, Qt::AlignVCenter);
    columns->addWidget(actionsColumn);

    connect(this, &QAbstractButton::clicked, this, &CountryRowView::pinCountry);
    connect(&nodeChoice_, &VPNNodeChoiceModel::changed, this, &CountryRowView::refresh);
    refresh();
}

void CountryRowView::setRow(CountryRow row) {
    if (row == row_) return;
    row_ = std::move(row);
    refresh();
}

bool CountryRowView::canDrillDown(const CountryRow& row, const VPNNodeChoiceState& places) {
    if (row.hasAreas) return false;
    return places.hasServers(row.countryCode, std::nullopt);
}

CountryRowView::Mark CountryRowView::mark(const CountryRow& row, const VPNNodeChoiceState& places) {
    if (places.pinningId == QStringLiteral("country:") + QString::fromStdString(row.countryCode)) return Mark::Spinner;
    if (row.isPinned) return Mark::Pinned;
    return Mark::None;
}

QString CountryRowView::spokenLabel(const CountryRow& row) {
    QString label = row.name + QStringLiteral("，") + row.subtitle;
    if (row.isPinned) label += QString::fromUtf8(VPNStrings::nodePinnedSuffix);
    return label;
}

QString CountryRowView::drillDownTooltip(const CountryRow& row) {
    return row.hasAreas ? QString::fromUtf8(VPNStrings::viewProvinces) : QString::fromUtf8(VPNStrings::viewServers);
}

QString CountryRowView::drillDownLabel(const CountryRow& row) {
    return QString::fromUtf8(VPNStrings::viewPrefix) + row.name +
           (row.hasAreas ? QString::fromUtf8(VPNStrings::provincesWord) : QString::fromUtf8(VPNStrings::serversWord));
}

bool CountryRowView::canDrillDown() const {
    return canDrillDown(row_, nodeChoice_.state());
}

CountryRowView::Mark CountryRowView::mark() const {
    return mark(row_, nodeChoice_.state());
}

QMenu* CountryRowView::makeContextMenu(QWidget* parent) const {
    auto* menu = new QMenu(parent);
    auto* self = const_cast<CountryRowView*>(this);
    QAction* pin = menu->addAction(QString::fromUtf8(VPNStrings::pinCountry), self, &CountryRowView::pinCountry);
    pin->setObjectName(QStringLiteral("pin"));
    if (row_.hasAreas) {
        QAction* provinces =
            menu->addAction(QString::fromUtf8(VPNStrings::viewProvinces), self, &CountryRowView::openProvinces);
        provinces->setObjectName(QStringLiteral("provinces"));
    }
    if (canDrillDown()) {
        QAction* servers =
            menu->addAction(QString::fromUtf8(VPNStrings::viewServers), self, &CountryRowView::openServers);
        servers->setObjectName(QStringLiteral("servers"));
    }
    return menu;
}

void CountryRowView::refresh() {
    const VPNNodeChoiceState& places = nodeChoice_.state();
    setText(row_.name);
    setAccessibleName(spokenLabel(row_));
    badge_->setCountryCode(row_.countryCode);
    name_->setText(row_.name);
    subtitle_->setText(row_.subtitle);
    latency_->setMs(row_.latencyMs);
    load_->setBar(row_.load);
    provincesLink_->setVisible(row_.hasAreas);
    const Mark shown = mark();
    spinner_->setVisible(shown == Mark::Spinner);
    check_->setVisible(shown == Mark::Pinned);
    const bool drills = row_.hasAreas || canDrillDown(row_, places);
    drillDown_->setVisible(drills);
    drillDown_->setToolTip(drillDownTooltip(row_));
    drillDown_->setAccessibleName(drillDownLabel(row_));
    setEnabled(!places.pinningId);

    if (row_.isMaintenance) {
        auto* faded = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!faded) {
            faded = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(faded);
        }
        faded->setOpacity(maintenanceOpacity);
    } else if (graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
    update();
}

void CountryRowView::pinCountry() {
    nodeChoice_.selectCountry(row_.summary);
}

void CountryRowView::openProvinces() {
    nodeChoice_.navigate(DesignFrame::M04);
}

void CountryRowView::openServers() {
    nodeChoice_.openServerList(row_.summary);
}

void CountryRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    const bool lifted = hovering_ || row_.isPinned;
    painter.fillPath(shape, (lifted ? QivColors::Background::page : QivColors::Background::card).color());
}

void CountryRowView::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CountryRowView::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CountryRowView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace qiv
