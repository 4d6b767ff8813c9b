#include "BrowserFeature/Views/Window/BrowserTabStrip.h"

#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Window/BrowserTabItem.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qiv {
namespace {

// Between the tabs and the new-tab button, and after it.
constexpr double trailingGap = 8;
constexpr double plusGlyph = 13;
constexpr QSizeF badgeSize{80, 26};
constexpr double badgeTrailing = 12;
constexpr double badgeTop = 8;
constexpr double browserTabStripBadgeSpacing = 6;
constexpr double badgeGlyph = 10;

// The plain "plus" button after the tabs; the whole square takes clicks.
class NewTabButton : public QAbstractButton {
public:
    NewTabButton(const BrowserPalette& palette, QWidget* parent) : QAbstractButton(parent), palette_(palette) {
        setToolTip(BrowserStrings::tabNewHelp());
        setAccessibleName(BrowserStrings::tabNew());
        setFocusPolicy(Qt::NoFocus);
        resize(sizeHint());
    }
    QSize sizeHint() const override { return {int(BrowserMetrics::addTabSize), int(BrowserMetrics::addTabSize)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPixmap glyph = QivSymbol::pixmap(QStringLiteral("plus"), palette_.icon,
                                                QSize(int(plusGlyph), int(plusGlyph)), devicePixelRatioF());
        painter.drawPixmap(QPointF((width() - plusGlyph) / 2, (height() - plusGlyph) / 2), glyph);
    }

private:
    const BrowserPalette& palette_;
};

// "无痕模式" with the glyph, on a capsule; no action.
class IncognitoBadge : public QWidget {
public:
    IncognitoBadge(const BrowserPalette& palette, QWidget* parent) : QWidget(parent), palette_(palette) {
        setAccessibleName(BrowserStrings::tabIncognito());
        resize(badgeSize.toSize());
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette_.badgeBackground.color());
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        const QString text = accessibleName();
        const QFont font = QivTypography::microMedium.font();
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
        double x = (bounds.width() - badgeGlyph - browserTabStripBadgeSpacing - textWidth) / 2;
        painter.drawPixmap(QPointF(x, (bounds.height() - badgeGlyph) / 2),
                           QivSymbol::pixmap(QStringLiteral("eyeglasses"), palette_.textPrimary,
                                             QSize(int(badgeGlyph), int(badgeGlyph)), devicePixelRatioF()));
        x += badgeGlyph + browserTabStripBadgeSpacing;
        qivTextStyle(painter, QivTypography::microMedium);
        qivForeground(painter, palette_.textPrimary);
        painter.drawText(QRectF(x, 0, textWidth + 1, bounds.height()), int(Qt::AlignLeft | Qt::AlignVCenter), text);
    }

private:
    const BrowserPalette& palette_;
};

// The sideways-scrolling row: no scroll bars, and the wheel's vertical turn
// scrolls it sideways too.
class TabRowScrollArea : public QScrollArea {
public:
    explicit TabRowScrollArea(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(false);
        setStyleSheet(QStringLiteral("background: transparent;"));
        viewport()->setAutoFillBackground(false);
    }

protected:
    void wheelEvent(QWheelEvent* event) override {
        const QPoint delta = event->angleDelta();
        const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
        event->accept();
    }
};

}  // namespace

BrowserTabStrip::Widths BrowserTabStrip::widths(int count, double available) {
    Widths result{BrowserMetrics::activeTabWidth, BrowserMetrics::tabWidth};
    if (count < 1 || available <= 0) return result;
    const double gaps = BrowserMetrics::tabSpacing * (count - 1);
    const double ideal = gaps + BrowserMetrics::tabWidth * (count - 1) + BrowserMetrics::activeTabWidth;
    if (available >= ideal) return result;
    // ideal - gaps is at least the active width, never zero.
    const double ratio = std::max(available - gaps, 0.0) / (ideal - gaps);
    result.active = std::max(std::floor(BrowserMetrics::activeTabWidth * ratio), minimumTabWidth);
    result.other = std::max(std::floor(BrowserMetrics::tabWidth * ratio), minimumTabWidth);
    return result;
}

double BrowserTabStrip::availableWidth(double stripWidth, double leadingInset, BrowserScope scope) {
    const double reserved = scope == BrowserScope::Incognito ? badgeReserve : 0;
    return stripWidth - leadingInset - trailingGap - BrowserMetrics::addTabSize - BrowserMetrics::tabSpacing -
           reserved;
}

BrowserTabStrip::BrowserTabStrip(BrowserSession& session, double leadingInset, bool dragsWindow,
                                 const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent), session_(session), leadingInset_(leadingInset), dragsWindow_(dragsWindow), palette_(palette),
      scroll_(new TabRowScrollArea(this)), row_(new QWidget), newTab_(new NewTabButton(palette, row_)) {
    setObjectName(QStringLiteral("browserTabStrip"));
    startSystemMove = [](QWindow& window) { return window.startSystemMove(); };
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(BrowserMetrics::tabStripHeight));
    row_->setObjectName(QStringLiteral("tabRow"));
    scroll_->setWidget(row_);
    if (session_.scope() == BrowserScope::Incognito) badge_ = new IncognitoBadge(palette_, this);
    connect(newTab_, &QAbstractButton::clicked, this, [this] { session_.newTab(); });
    connect(&session_, &BrowserSession::changed, this, [this] { refresh(); });
    refresh();
}

BrowserTabStrip::~BrowserTabStrip() = default;

QSize BrowserTabStrip::sizeHint() const { return {800, int(BrowserMetrics::tabStripHeight)}; }

std::vector<BrowserTabItem*> BrowserTabStrip::tabItems() const {
    std::vector<BrowserTabItem*> result;
    for (const auto& id : order_) result.push_back(items_.at(id));
    return result;
}

BrowserTabItem* BrowserTabStrip::tabItem(const std::string& tabID) const {
    const auto found = items_.find(tabID);
    return found == items_.end() ? nullptr : found->second;
}

void BrowserTabStrip::refresh() {
    const auto& group = session_.group();
    const bool incognito = session_.scope() == BrowserScope::Incognito;
    std::vector<std::string> order;
    std::map<std::string, BrowserTabItem*> kept;
    for (const auto& tab : group.tabs()) {
        BrowserTabItem::Look look{tab,
                                  session_.title(tab),
                                  tab.id() == group.activeTabID(),
                                  hovered_ == tab.id(),
                                  session_.runtime(tab.id()).isLoading,
                                  incognito && !session_.internalPage(tab.id())};
        BrowserTabItem* item = tabItem(tab.id());
        if (!item) {
            BrowserTabItem::Host host;
            host.select = [this](const std::string& id) { session_.selectTab(id); };
            host.close = [this](const std::string& id) { session_.closeTab(id); };
            host.hover = [this](const std::string& id, bool entered) { hover(id, entered); };
            host.dragStarted = [this](const std::string& id) {
                draggingID_ = id;
                dragOver_ = id;
            };
            host.dragMoved = [this](QPoint global) { dragMoved(global); };
            host.dragEnded = [this] {
                draggingID_.reset();
                dragOver_.reset();
            };
            host.contextMenu = [this](const std::string& id, QPoint global) { showContextMenu(id, global); };
            item = new BrowserTabItem(std::move(look), std::move(host), palette_, row_);
            item->show();
        } else if (item->look() != look) {
            item->setLook(std::move(look));
        }
        kept[tab.id()] = item;
        order.push_back(tab.id());
    }
    // Settled before the gone tabs are hidden: hiding one may report a hover change.
    const auto previous = std::exchange(items_, std::move(kept));
    order_ = std::move(order);
    place();
    for (const auto& [id, item] : previous) {
        if (items_.contains(id)) continue;
        // Later: the click that closed it may still be running in it.
        item->hide();
        item->deleteLater();
    }
}

void BrowserTabStrip::place() {
    const double reserved = session_.scope() == BrowserScope::Incognito ? badgeReserve : 0;
    scroll_->setGeometry(0, 0, std::max(0, int(width() - reserved)), height());
    const Widths w = widths(int(order_.size()), availableWidth(width(), leadingInset_, session_.scope()));
    const auto& active = session_.group().activeTabID();
    const double top = BrowserMetrics::tabStripHeight - BrowserMetrics::tabHeight;
    double x = leadingInset_;
    for (const auto& id : order_) {
        const double tabWidth = id == active ? w.active : w.other;
        items_.at(id)->setGeometry(int(x), int(top), int(tabWidth), int(BrowserMetrics::tabHeight));
        x += tabWidth + BrowserMetrics::tabSpacing;
    }
    newTab_->move(int(x), int(top));
    x += BrowserMetrics::addTabSize + trailingGap;
    row_->resize(std::max(int(x), scroll_->viewport()->width()), int(BrowserMetrics::tabStripHeight));
    if (badge_)
        badge_->move(int(width() - badgeTrailing - badgeSize.width()),
                     int((height() - badgeSize.height() - badgeTop) / 2 + badgeTop));
}

void BrowserTabStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette_.tabStripBackground.color());
}

void BrowserTabStrip::resizeEvent(QResizeEvent*) { place(); }

void BrowserTabStrip::hover(const std::string& tabID, bool entered) {
    // A closed tab leaving as it goes changes nothing.
    if (!items_.contains(tabID)) return;
    if (entered) {
        hovered_ = tabID;
    } else if (hovered_ == tabID) {
        // Leaving a tab after entering the next one keeps the next one.
        hovered_.reset();
    }
    refresh();
}

void BrowserTabStrip::dragMoved(QPoint global) {
    if (!draggingID_) return;
    std::optional<std::string> over;
    for (const auto& id : order_) {
        auto* item = items_.at(id);
        if (item->rect().contains(item->mapFromGlobal(global))) over = id;
    }
    if (over == dragOver_) return;
    dragOver_ = over;
    if (!over || *over == *draggingID_) return;
    const auto index = session_.group().index(*over);
    if (!index) return;
    session_.moveTab(*draggingID_, int(*index));
}

std::unique_ptr<QMenu> BrowserTabStrip::contextMenu(const std::string& tabID) {
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction(BrowserStrings::tabClose(), this, [this, tabID] { session_.closeTab(tabID); });
    QAction* others = menu->addAction(BrowserStrings::tabCloseOthers(), this, [this, tabID] {
        // The tabs as they are at the click; each close changes the group.
        const auto tabs = session_.group().tabs();
        for (const auto& tab : tabs)
            if (tab.id() != tabID) session_.closeTab(tab.id());
    });
    others->setEnabled(session_.group().tabs().size() >= 2);
    menu->addSeparator();
    QAction* reopen = menu->addAction(BrowserStrings::tabReopenClosed(), this, [this] { session_.reopenClosedTab(); });
    reopen->setEnabled(!session_.state().closedTabs.isEmpty());
    return menu;
}

void BrowserTabStrip::showContextMenu(const std::string& tabID, QPoint global) {
    QMenu* menu = contextMenu(tabID).release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
}

void BrowserTabStrip::mousePressEvent(QMouseEvent* event) {
    if (!dragsWindow_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    if (QWindow* window = this->window()->windowHandle(); window && startSystemMove) startSystemMove(*window);
    event->accept();
}

void BrowserTabStrip::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!dragsWindow_ || event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    QWidget* top = window();
    if (top->isMaximized())
        top->showNormal();
    else
        top->showMaximized();
    event->accept();
}

}  // namespace qiv
