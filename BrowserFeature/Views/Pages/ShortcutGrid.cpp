#include "BrowserFeature/Views/Pages/ShortcutGrid.h"

#include "BrowserFeature/Rules/BrowserAddressDisplay.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

double titleHeight() { return std::ceil(QFontMetricsF(QivTypography::caption.font()).height()); }

}  // namespace

ShortcutGrid::ShortcutGrid(BrowserSession& session, const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent), session_(session), palette_(palette) {
    setMouseTracking(true);
    setAccessibleName(BrowserStrings::shortcutsName());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const auto redraw = [this] {
        updateGeometry();
        update();
    };
    // The session's change also follows its library's and its configuration's.
    connect(&session_, &BrowserSession::changed, this, redraw);
}

int ShortcutGrid::columnCount(int shortcuts, bool canAdd) {
    return std::clamp(shortcuts + (canAdd ? 1 : 0), 1, maxColumns);
}

QString ShortcutGrid::initial(const QUrl& url) {
    const QString host = QString::fromStdString(BrowserAddressDisplay::host(url));
    if (host.isEmpty()) return QStringLiteral("·");
    // One character, never half of a surrogate pair.
    const int length = host.at(0).isHighSurrogate() && host.size() > 1 ? 2 : 1;
    return host.left(length).toUpper();
}

double ShortcutGrid::tileHeight() { return tilePadding + badgeSize + badgeTitleSpacing + titleHeight() + tilePadding; }

std::vector<ShortcutGrid::Cell> ShortcutGrid::layout(const std::vector<BrowserShortcut>& shortcuts, bool canAdd,
                                                     double width) {
    const int count = int(shortcuts.size()) + (canAdd ? 1 : 0);
    const int columns = columnCount(int(shortcuts.size()), canAdd);
    const double gridWidth = columns * columnWidth + (columns - 1) * columnSpacing;
    const double left = std::floor((width - gridWidth) / 2);
    std::vector<Cell> cells;
    cells.reserve(std::size_t(count));
    for (int index = 0; index < count; ++index) {
        const QRectF frame(left + (index % columns) * (columnWidth + columnSpacing),
                           (index / columns) * (tileHeight() + rowSpacing), columnWidth, tileHeight());
        if (index < int(shortcuts.size())) {
            const auto& shortcut = shortcuts[std::size_t(index)];
            cells.push_back({shortcut, QString::fromStdString(shortcut.title), initial(shortcut.url), frame});
        } else {
            cells.push_back({std::nullopt, BrowserStrings::shortcutsAdd(), std::nullopt, frame});
        }
    }
    return cells;
}

std::vector<ShortcutGrid::Cell> ShortcutGrid::cells() const {
    return layout(session_.sheets().shortcuts(), session_.sheets().canAddShortcut(), width());
}

int ShortcutGrid::heightForWidth(int) const {
    const int count = int(session_.sheets().shortcuts().size()) + (session_.sheets().canAddShortcut() ? 1 : 0);
    const int columns = columnCount(int(session_.sheets().shortcuts().size()), session_.sheets().canAddShortcut());
    const int rows = std::max(1, (count + columns - 1) / columns);
    return int(std::ceil(rows * tileHeight() + (rows - 1) * rowSpacing));
}

QSize ShortcutGrid::sizeHint() const {
    return {int(maxColumns * columnWidth + (maxColumns - 1) * columnSpacing), heightForWidth(0)};
}

std::optional<int> ShortcutGrid::cellAt(QPointF point) const {
    const auto all = cells();
    for (std::size_t index = 0; index < all.size(); ++index)
        if (all[index].frame.contains(point)) return int(index);
    return std::nullopt;
}

void ShortcutGrid::activate(int index) {
    const auto all = cells();
    if (index < 0 || index >= int(all.size())) return;
    const auto& cell = all[std::size_t(index)];
    if (!cell.shortcut) {
        session_.sheets().requestAddShortcut();
        return;
    }
    session_.open(cell.shortcut->url, std::nullopt, BrowserOpenDisposition::CurrentTab);
}

QMenu* ShortcutGrid::makeContextMenu(int index, QWidget* parent) {
    const auto all = cells();
    if (index < 0 || index >= int(all.size()) || !all[std::size_t(index)].shortcut) return nullptr;
    const QUrl url = all[std::size_t(index)].shortcut->url;
    BrowserSession& session = session_;
    auto* menu = new QMenu(parent);
    menu->addAction(BrowserStrings::openInNewTab(), menu,
                    [&session, url] { session.open(url, std::nullopt, BrowserOpenDisposition::NewTab); });
    if (session_.actions().openIncognito)
        menu->addAction(BrowserStrings::openInIncognito(), menu, [&session, url] { session.openInIncognito(url); });
    menu->addSeparator();
    menu->addAction(BrowserStrings::shortcutsEdit(), menu, [&session, url] { session.sheets().editShortcut(url); });
    menu->addAction(BrowserStrings::shortcutsRemove(), menu, [&session, url] { session.sheets().removeShortcut(url); });
    return menu;
}

void ShortcutGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto all = cells();
    for (std::size_t index = 0; index < all.size(); ++index) {
        const Cell& cell = all[index];
        if (hovered_ == int(index)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette_.hoverBackground.color());
            painter.drawRoundedRect(cell.frame, tileRadius, tileRadius);
        }
        const QRectF badge(cell.frame.center().x() - badgeSize / 2, cell.frame.top() + tilePadding, badgeSize,
                           badgeSize);
        if (cell.initial) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette_.faviconTileBackground.color());
            painter.drawRoundedRect(badge, badgeRadius, badgeRadius);
            QFont font = QivTypography::body.font();
            font.setPixelSize(18);
            font.setWeight(QFont::DemiBold);
            painter.setFont(font);
            qivForeground(painter, palette_.accent);
            painter.drawText(badge, Qt::AlignCenter, *cell.initial);
        } else {
            painter.setBrush(palette_.panelBackground.color());
            painter.setPen(QPen(palette_.divider.color(), 1));
            painter.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), badgeRadius - 0.5, badgeRadius - 0.5);
            const QSizeF symbol(18, 18);
            painter.drawPixmap(QRectF(badge.center() - QPointF(9, 9), symbol).topLeft(),
                               QivSymbol::pixmap(QStringLiteral("plus"), palette_.icon, symbol.toSize(),
                                                 devicePixelRatioF()));
        }
        qivTextStyle(painter, QivTypography::caption);
        qivForeground(painter, palette_.textSecondary);
        const QRectF titleFrame(cell.frame.left() + 4, badge.bottom() + badgeTitleSpacing, cell.frame.width() - 8,
                                titleHeight());
        painter.drawText(titleFrame, Qt::AlignHCenter | Qt::AlignTop,
                         painter.fontMetrics().elidedText(cell.title, Qt::ElideRight, int(titleFrame.width())));
    }
}

void ShortcutGrid::mouseMoveEvent(QMouseEvent* event) {
    const auto at = cellAt(event->position());
    if (at != hovered_) {
        hovered_ = at;
        setCursor(at ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void ShortcutGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const auto at = cellAt(event->position())) activate(*at);
}

void ShortcutGrid::leaveEvent(QEvent*) {
    if (!hovered_) return;
    hovered_.reset();
    update();
}

void ShortcutGrid::contextMenuEvent(QContextMenuEvent* event) {
    const auto at = cellAt(event->pos());
    if (!at) return;
    QMenu* menu = makeContextMenu(*at, this);
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool ShortcutGrid::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto at = cellAt(help->pos());
        if (!at) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const auto cell = cells()[std::size_t(*at)];
        QToolTip::showText(help->globalPos(),
                           cell.shortcut ? QString::fromStdString(BrowserAddressDisplay::compactURL(cell.shortcut->url))
                                         : BrowserStrings::shortcutsAddTitle(),
                           this);
        return true;
    }
    return QWidget::event(event);
}

}  // namespace qiv
