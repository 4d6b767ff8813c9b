#include "BrowserFeature/Views/Pages/Library/LibraryList.h"

#include "BrowserFeature/Library/BrowserLibraryBrowsing.h"
#include "BrowserFeature/Rules/BrowserAddressDisplay.h"
#include "BrowserFeature/Session/BrowserLibraryPageModel.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Views/Pages/ShortcutGrid.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

// The bookmarks list has 8 above and below; the history list starts with a
// day header's own 14 and ends with 12.
constexpr double bookmarksTop = 8;
constexpr double bookmarksBottom = 8;
constexpr double historyBottom = 12;
constexpr double headerTop = 14;
constexpr double headerBottom = 6;
constexpr double headerSidePadding = 12;
constexpr double titleDetailSpacing = 2;

double headerHeight() {
    return headerTop + QivTypography::labelMedium.lineHeight + headerBottom;
}

LibraryList::Line row(std::string_view title, const QUrl& url, std::optional<QString> time, bool isBookmark,
                      QRectF frame) {
    return {
        .kind = LibraryList::Line::Kind::Row,
        .title = BrowserLibraryBrowsing::title(title, url),
        .url = url,
        .initial = ShortcutGrid::initial(url),
        .detail = BrowserLibraryBrowsing::detail(url),
        .time = std::move(time),
        .isBookmark = isBookmark,
        .frame = frame,
    };
}

}  // namespace

LibraryList::LibraryList(BrowserLibraryPageModel& model, Now now, QWidget* parent)
    : QWidget(parent), model_(model), now_(std::move(now)) {
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LibraryList::setTimeZone(const QTimeZone& zone) {
    zone_ = zone;
    update();
}

std::vector<LibraryList::Line> LibraryList::layout(BrowserLibrarySection section, const BrowserLibraryState& state,
                                                   const QString& query, Date now, const QTimeZone& zone,
                                                   double width) {
    std::vector<Line> lines;
    const double rowWidth = std::max(0.0, width - 2 * sidePadding);
    if (section == BrowserLibrarySection::Bookmarks) {
        double y = bookmarksTop;
        for (const auto& bookmark : BrowserLibraryBrowsing::bookmarks(state, query)) {
            lines.push_back(row(bookmark.title, bookmark.url, std::nullopt, true,
                                QRectF(sidePadding, y, rowWidth, rowHeight)));
            y += rowHeight;
        }
        return lines;
    }
    double y = 0;
    for (const auto& group : BrowserLibraryBrowsing::historyGroups(state, query, now, zone)) {
        lines.push_back({.kind = Line::Kind::DayHeader,
                         .title = group.title,
                         .frame = QRectF(sidePadding, y, rowWidth, headerHeight())});
        y += headerHeight();
        for (const auto& entry : group.entries) {
            lines.push_back(row(entry.title, entry.url, BrowserLibraryBrowsing::timeText(entry.visitedAt, zone), false,
                                QRectF(sidePadding, y, rowWidth, rowHeight)));
            y += rowHeight;
        }
    }
    return lines;
}

double LibraryList::contentHeight(const std::vector<Line>& lines, BrowserLibrarySection section) {
    const bool bookmarks = section == BrowserLibrarySection::Bookmarks;
    const double top = bookmarks ? bookmarksTop : 0;
    const double bottom = bookmarks ? bookmarksBottom : historyBottom;
    return (lines.empty() ? top : lines.back().frame.bottom()) + bottom;
}

QRectF LibraryList::moreButtonFrame(const QRectF& row) {
    return {row.right() - rowPadding - moreSize, row.center().y() - moreSize / 2, moreSize, moreSize};
}

QString LibraryList::tooltip(const QUrl& url) {
    return QString::fromStdString(
        BrowserAddressDisplay::middleTruncated(BrowserAddressDisplay::compactURL(url), tooltipHead, tooltipTail));
}

std::vector<LibraryList::Line> LibraryList::lines() const {
    const auto& state = model_.state();
    return layout(state.section, model_.session().library().state(), model_.query(), now_(), zone_, width());
}

int LibraryList::heightForWidth(int width) const {
    const auto& state = model_.state();
    const auto all =
        layout(state.section, model_.session().library().state(), model_.query(), now_(), zone_, width);
    return int(std::ceil(contentHeight(all, state.section)));
}

QSize LibraryList::sizeHint() const {
    return {480, heightForWidth(480)};
}

std::optional<int> LibraryList::rowAt(QPointF point) const {
    const auto all = lines();
    for (std::size_t index = 0; index < all.size(); ++index)
        if (all[index].kind == Line::Kind::Row && all[index].frame.contains(point)) return int(index);
    return std::nullopt;
}

void LibraryList::setHovered(std::optional<int> row) {
    if (row == hovered_) return;
    hovered_ = row;
    setCursor(row ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QMenu* LibraryList::makeMenu(int index, QWidget* parent) {
    const auto all = lines();
    if (index < 0 || index >= int(all.size()) || all[std::size_t(index)].kind != Line::Kind::Row) return nullptr;
    const Line& line = all[std::size_t(index)];
    const QUrl url = line.url;
    BrowserLibraryPageModel& model = model_;
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("在新标签页打开"), menu, [&model, url] { model.open(url); });
    menu->addAction(QStringLiteral("在后台标签页打开"), menu, [&model, url] { model.openInBackground(url); });
    QAction* incognito =
        menu->addAction(QStringLiteral("在无痕窗口打开"), menu, [&model, url] { model.openInIncognito(url); });
    incognito->setEnabled(bool(model_.session().actions().openIncognito));
    menu->addAction(QStringLiteral("拷贝链接"), menu, [&model, url] {
        QGuiApplication::clipboard()->setText(url.toString(QUrl::FullyEncoded));
        model.session().noteLinkCopied();
    });
    menu->addSeparator();
    if (line.isBookmark) {
        menu->addAction(QStringLiteral("编辑…"), menu, [&model, url] { model.editBookmark(url); });
        menu->addAction(QStringLiteral("删除书签"), menu, [&model, url] { model.removeBookmark(url); });
    } else {
        menu->addAction(QStringLiteral("删除此记录"), menu, [&model, url] { model.removeHistory(url); });
    }
    return menu;
}

void LibraryList::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dirty(event->rect());
    const auto all = lines();
    for (std::size_t index = 0; index < all.size(); ++index) {
        const Line& line = all[index];
        if (!line.frame.intersects(dirty)) continue;
        if (line.kind == Line::Kind::DayHeader) {
            qivTextStyle(painter, QivTypography::labelMedium);
            qivForeground(painter, QivColors::Text::tertiary);
            const QRectF text = line.frame.adjusted(headerSidePadding, headerTop, -headerSidePadding, -headerBottom);
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(line.title, Qt::ElideRight, int(text.width())));
            continue;
        }
        const bool hovered = hovered_ == int(index);
        if (hovered) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QivColors::Background::brandTint.color());
            painter.drawRoundedRect(line.frame, rowRadius, rowRadius);
        }
        double x = line.frame.left() + rowPadding;
        const double middle = line.frame.center().y();
        if (line.time) {
            qivTextStyle(painter, QivTypography::caption);
            qivForeground(painter, QivColors::Text::tertiary);
            painter.drawText(QRectF(x, line.frame.top(), timeWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             *line.time);
            x += timeWidth + rowSpacing;
        }
        const QRectF badge(x, middle - badgeSize / 2, badgeSize, badgeSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QivColors::Background::brandTintStrong.color());
        painter.drawRoundedRect(badge, badgeRadius, badgeRadius);
        QFont initialFont = QivTypography::body.font();
        initialFont.setPixelSize(12);
        initialFont.setWeight(QFont::DemiBold);
        painter.setFont(initialFont);
        qivForeground(painter, QivColors::Text::brand);
        painter.drawText(badge, Qt::AlignCenter, line.initial);
        x += badgeSize + rowSpacing;

        const QRectF more = moreButtonFrame(line.frame);
        const double textWidth = std::max(0.0, more.left() - minimumGap - x);
        const double titleHeight = QivTypography::bodyMedium.lineHeight;
        const double detailHeight = QivTypography::caption.lineHeight;
        const double top = middle - (titleHeight + titleDetailSpacing + detailHeight) / 2;
        qivTextStyle(painter, QivTypography::bodyMedium);
        qivForeground(painter, QivColors::Text::primary);
        painter.drawText(QRectF(x, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(line.title, Qt::ElideRight, int(textWidth)));
        qivTextStyle(painter, QivTypography::caption);
        qivForeground(painter, QivColors::Text::tertiary);
        painter.drawText(QRectF(x, top + titleHeight + titleDetailSpacing, textWidth, detailHeight),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(line.detail, Qt::ElideMiddle, int(textWidth)));
        // The button keeps its place; it shows only under the pointer.
        if (hovered) {
            const QSize symbol(16, 16);
            painter.drawPixmap(
                QPointF(more.center().x() - symbol.width() / 2.0, more.center().y() - symbol.height() / 2.0),
                QivSymbol::pixmap(QStringLiteral("ellipsis"), QivColors::Icon::secondary, symbol, devicePixelRatioF()));
        }
    }
}

void LibraryList::mouseMoveEvent(QMouseEvent* event) {
    setHovered(rowAt(event->position()));
}

void LibraryList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const auto at = rowAt(event->position());
    if (!at) return;
    const Line line = lines()[std::size_t(*at)];
    const QRectF more = moreButtonFrame(line.frame);
    if (more.contains(event->position())) {
        QMenu* menu = makeMenu(*at, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(more.bottomLeft().toPoint()));
        return;
    }
    model_.open(line.url);
}

void LibraryList::leaveEvent(QEvent*) {
    setHovered(std::nullopt);
}

void LibraryList::contextMenuEvent(QContextMenuEvent* event) {
    const auto at = rowAt(event->pos());
    if (!at) return;
    QMenu* menu = makeMenu(*at, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool LibraryList::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto at = rowAt(help->pos());
        if (!at) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const Line line = lines()[std::size_t(*at)];
        QToolTip::showText(help->globalPos(),
                           moreButtonFrame(line.frame).contains(help->pos()) ? QStringLiteral("更多")
                                                                             : tooltip(line.url),
                           this);
        return true;
    }
    return QWidget::event(event);
}

}  // namespace qiv
