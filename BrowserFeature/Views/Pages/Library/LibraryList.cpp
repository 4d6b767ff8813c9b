#include "BrowserFeature/Views/Pages/Library/LibraryList.h"

#include "BrowserFeature/Rules/BrowserAddressDisplay.h"
#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserLibraryPageModel.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/CardList.h"
#include "BrowserFeature/Views/Pages/Library/LibraryRowDelegate.h"
#include "BrowserFeature/Views/Pages/ShortcutGrid.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QHelpEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>

#include <cmath>

namespace qiv {
namespace {

// The bookmarks list has 8 above and below; the history list starts with a
// day header's own 14 and ends with 12.
constexpr double bookmarksTop = 8;
constexpr double bookmarksBottom = 8;
constexpr double historyBottom = 12;

using LibraryListKind = BrowserLibraryListRow::Kind;

}  // namespace

LibraryList::LibraryList(BrowserLibraryPageModel& model, BrowserLibraryListModel& rows, QWidget* parent)
    : QListView(parent), model_(model), rows_(rows) {
    setModel(&rows_);
    setItemDelegate(new LibraryRowDelegate(this));
    dressAsCardList(*this);
}

double LibraryList::headerHeight() {
    return 14 + QivTypography::labelMedium.lineHeight + 6;
}

int LibraryList::itemHeight(const BrowserLibraryListRow& row, int index, int count, BrowserLibrarySection section) {
    const bool bookmarks = section == BrowserLibrarySection::Bookmarks;
    double height = row.kind == LibraryListKind::DayHeader ? headerHeight() : rowHeight;
    if (index == 0 && bookmarks) height += bookmarksTop;
    if (index == count - 1) height += bookmarks ? bookmarksBottom : historyBottom;
    return int(std::ceil(height));
}

QRectF LibraryList::frame(const QRect& item, const BrowserLibraryListRow& row, int index, int,
                          BrowserLibrarySection section) {
    const double top = item.top() + (index == 0 && section == BrowserLibrarySection::Bookmarks ? bookmarksTop : 0);
    return {item.left() + sidePadding, top, std::max(0.0, item.width() - 2 * sidePadding),
            row.kind == LibraryListKind::DayHeader ? headerHeight() : rowHeight};
}

QRectF LibraryList::moreButtonFrame(const QRectF& row) {
    return {row.right() - rowPadding - moreSize, row.center().y() - moreSize / 2, moreSize, moreSize};
}

QString LibraryList::tooltip(const QUrl& url) {
    return QString::fromStdString(
        BrowserAddressDisplay::middleTruncated(BrowserAddressDisplay::compactURL(url), tooltipHead, tooltipTail));
}

std::vector<LibraryList::Line> LibraryList::lines() const {
    std::vector<Line> all;
    const auto& rows = rows_.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const QRect item = visualRect(rows_.index(int(i)));
        all.push_back({
            .kind = row.kind == LibraryListKind::DayHeader ? Line::Kind::DayHeader : Line::Kind::Row,
            .title = row.title,
            .url = row.url,
            .initial = row.kind == LibraryListKind::Row ? ShortcutGrid::initial(row.url) : QString(),
            .detail = row.detail,
            .time = row.time,
            .isBookmark = row.isBookmark,
            .frame = frame(item, row, int(i), int(rows.size()), rows_.section()),
        });
    }
    return all;
}

int LibraryList::contentHeight() const {
    int height = 0;
    const auto& rows = rows_.rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        height += itemHeight(rows[i], int(i), int(rows.size()), rows_.section());
    return height;
}

std::optional<int> LibraryList::rowAt(QPointF point) const {
    const QModelIndex index = indexAt(point.toPoint());
    const auto* row = rows_.rowAt(index);
    if (!row || row->kind != LibraryListKind::Row) return std::nullopt;
    if (!frame(visualRect(index), *row, index.row(), rows_.rowCount(), rows_.section()).contains(point))
        return std::nullopt;
    return index.row();
}

void LibraryList::setHovered(std::optional<int> row) {
    if (row == hovered_) return;
    hovered_ = row;
    viewport()->setCursor(row ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

QMenu* LibraryList::makeMenu(int index, QWidget* parent) {
    const auto* row = rows_.rowAt(rows_.index(index));
    if (!row || row->kind != LibraryListKind::Row) return nullptr;
    const QUrl url = row->url;
    const bool isBookmark = row->isBookmark;
    BrowserLibraryPageModel& model = model_;
    auto* menu = new QMenu(parent);
    menu->addAction(BrowserStrings::openInNewTab(), menu, [&model, url] { model.open(url); });
    menu->addAction(BrowserStrings::openInBackgroundTab(), menu, [&model, url] { model.openInBackground(url); });
    QAction* incognito =
        menu->addAction(BrowserStrings::openInIncognito(), menu, [&model, url] { model.openInIncognito(url); });
    incognito->setEnabled(bool(model_.session().actions().openIncognito));
    menu->addAction(BrowserStrings::copyLink(), menu, [&model, url] {
        QGuiApplication::clipboard()->setText(url.toString(QUrl::FullyEncoded));
        model.session().documentCommands().noteLinkCopied();
    });
    menu->addSeparator();
    if (isBookmark) {
        menu->addAction(BrowserStrings::libraryEdit(), menu, [&model, url] { model.editBookmark(url); });
        menu->addAction(BrowserStrings::libraryRemoveBookmark(), menu, [&model, url] { model.removeBookmark(url); });
    } else {
        menu->addAction(BrowserStrings::libraryRemoveHistory(), menu, [&model, url] { model.removeHistory(url); });
    }
    return menu;
}

void LibraryList::popUp(int index, const QPoint& globalPosition) {
    QMenu* menu = makeMenu(index, this);
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

QModelIndex LibraryList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Day titles are passed over in the direction of travel.
    const bool backwards = action == MoveUp || action == MovePrevious || action == MovePageUp || action == MoveEnd;
    QModelIndex next = QListView::moveCursor(action, modifiers);
    if (action == MoveHome || action == MoveEnd) next = rows_.index(backwards ? rows_.rowCount() - 1 : 0);
    while (next.isValid() && !(rows_.flags(next) & Qt::ItemIsSelectable)) {
        const QModelIndex further = rows_.index(next.row() + (backwards ? -1 : 1));
        if (!further.isValid()) return currentIndex();
        next = further;
    }
    return next;
}

void LibraryList::keyPressEvent(QKeyEvent* event) {
    const auto* row = rows_.rowAt(currentIndex());
    if (row && row->kind == LibraryListKind::Row && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        const QUrl url = row->url;
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: model_.open(url); return;
            case Qt::Key_Delete:
                if (row->isBookmark)
                    model_.removeBookmark(url);
                else
                    model_.removeHistory(url);
                settleOnEntry();
                return;
            default: break;
        }
    }
    QListView::keyPressEvent(event);
}

void LibraryList::settleOnEntry() {
    // A removed row hands the keyboard to its neighbour, which may be a day title.
    const auto* row = rows_.rowAt(currentIndex());
    if (!row || row->kind == LibraryListKind::Row) return;
    QModelIndex next = moveCursor(MoveDown, Qt::NoModifier);
    if (!next.isValid() || next == currentIndex()) next = moveCursor(MoveUp, Qt::NoModifier);
    if (next.isValid()) setCurrentIndex(next);
}

void LibraryList::mouseMoveEvent(QMouseEvent* event) {
    setHovered(rowAt(event->position()));
    QListView::mouseMoveEvent(event);
}

void LibraryList::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const auto at = rowAt(event->position());
    if (!at) return;
    const auto& row = rows_.rows()[std::size_t(*at)];
    const QRectF more =
        moreButtonFrame(frame(visualRect(rows_.index(*at)), row, *at, rows_.rowCount(), rows_.section()));
    if (more.contains(event->position())) return popUp(*at, viewport()->mapToGlobal(more.bottomLeft().toPoint()));
    model_.open(row.url);
}

void LibraryList::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex current = currentIndex();
        if (current.isValid()) popUp(current.row(), viewport()->mapToGlobal(visualRect(current).center()));
        return;
    }
    if (const auto at = rowAt(event->pos())) popUp(*at, event->globalPos());
}

bool LibraryList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) setHovered(std::nullopt);
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto at = rowAt(help->pos());
        if (!at) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const auto& row = rows_.rows()[std::size_t(*at)];
        const QRectF line = frame(visualRect(rows_.index(*at)), row, *at, rows_.rowCount(), rows_.section());
        QToolTip::showText(
            help->globalPos(),
            moreButtonFrame(line).contains(help->pos()) ? BrowserStrings::libraryMore() : tooltip(row.url), viewport());
        return true;
    }
    return QListView::viewportEvent(event);
}

}  // namespace qiv
