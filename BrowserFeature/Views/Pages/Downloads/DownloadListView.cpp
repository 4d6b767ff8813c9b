#include "BrowserFeature/Views/Pages/Downloads/DownloadListView.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/CardList.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QDrag>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>

namespace qiv {
namespace {

using DownloadListButton = DownloadRowDelegate::Button;
using DownloadListRow = BrowserDownloadListRow;

}  // namespace

DownloadListView::DownloadListView(BrowserDownloadListModel& model, BrowserDownloadCenter& center,
                                   const BrowserPalette& palette, QWidget* parent)
    : QListView(parent), model_(model), center_(center), delegate_(new DownloadRowDelegate(palette, this)) {
    setObjectName(QStringLiteral("downloadsList"));
    setAccessibleName(BrowserStrings::downloadsPageTitle());
    setModel(&model_);
    setItemDelegate(delegate_);
    dressAsCardList(*this);
    setDragEnabled(true);
    setDragDropMode(DragOnly);
    setDefaultDropAction(Qt::CopyAction);
}

std::optional<QRect> DownloadListView::buttonRect(const std::string& id, const QString& title) const {
    const QModelIndex index = model_.indexOf(id);
    const DownloadListRow* found = row(index);
    if (!found) return std::nullopt;
    for (const auto& [button, frame] : DownloadRowDelegate::buttons(visualRect(index), *found, index.row()))
        if (DownloadRowDelegate::title(button, *found) == title) return frame;
    return std::nullopt;
}

QStringList DownloadListView::buttonTitles(const std::string& id) const {
    const QModelIndex index = model_.indexOf(id);
    const DownloadListRow* found = row(index);
    QStringList titles;
    if (!found) return titles;
    for (const auto& [button, frame] : DownloadRowDelegate::buttons(visualRect(index), *found, index.row()))
        titles << DownloadRowDelegate::title(button, *found);
    return titles;
}

int DownloadListView::contentHeight() const {
    int height = 0;
    for (int row = 0; row < model_.rowCount(); ++row) height += sizeHintForIndex(model_.index(row)).height();
    return height;
}

QModelIndex DownloadListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Section titles are passed over in the direction of travel.
    const bool backwards = action == MoveUp || action == MovePrevious || action == MovePageUp || action == MoveEnd;
    QModelIndex next = QListView::moveCursor(action, modifiers);
    if (action == MoveHome || action == MoveEnd) next = model_.index(backwards ? model_.rowCount() - 1 : 0);
    while (next.isValid() && !(model_.flags(next) & Qt::ItemIsSelectable)) {
        const int step = backwards ? -1 : 1;
        const QModelIndex further = model_.index(next.row() + step);
        if (!further.isValid()) return currentIndex();
        next = further;
    }
    return next;
}

void DownloadListView::runPrimary(const DownloadListRow& row) {
    if (row.kind == DownloadListRow::Kind::Running) return press(row.paused ? DownloadListButton::Resume : DownloadListButton::Pause, row);
    if (row.action != DownloadListRow::Action::None) press(DownloadListButton::Action, row);
}

void DownloadListView::press(DownloadListButton button, const DownloadListRow& row) {
    const std::string id = row.id;
    switch (button) {
        case DownloadListButton::Pause: return center_.pause(id);
        case DownloadListButton::Resume: return center_.resume(id);
        case DownloadListButton::Cancel: return center_.cancel(id);
        case DownloadListButton::Action:
            switch (row.action) {
                case DownloadListRow::Action::Reveal: return center_.showInFileManager(id);
                case DownloadListRow::Action::Retry: return center_.retry(id);
                // The mark asks again: the centre looks at the disk once more.
                case DownloadListRow::Action::MissingMark:
                case DownloadListRow::Action::Open: return center_.open(id);
                case DownloadListRow::Action::None: return;
            }
    }
}

void DownloadListView::keyPressEvent(QKeyEvent* event) {
    const DownloadListRow* current = row(currentIndex());
    if (current && current->isDownload() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: {
                const DownloadListRow copy = *current;
                runPrimary(copy);
                return;
            }
            case Qt::Key_Delete: {
                const DownloadListRow copy = *current;
                if (copy.kind == DownloadListRow::Kind::Running)
                    center_.cancel(copy.id);
                else
                    center_.removeRecord(copy.id);
                settleOnDownload();
                return;
            }
            default: break;
        }
    }
    QListView::keyPressEvent(event);
}

void DownloadListView::settleOnDownload() {
    // A removed row hands the keyboard to its neighbour, which may be a section title.
    const DownloadListRow* now = row(currentIndex());
    if (!now || now->isDownload()) return;
    QModelIndex next = moveCursor(MoveDown, Qt::NoModifier);
    if (!next.isValid() || next == currentIndex()) next = moveCursor(MoveUp, Qt::NoModifier);
    if (next.isValid()) setCurrentIndex(next);
}

std::optional<DownloadListButton> DownloadListView::buttonAt(const QPoint& point, QModelIndex* at) const {
    const QModelIndex index = indexAt(point);
    if (at) *at = index;
    const DownloadListRow* found = row(index);
    if (!found) return std::nullopt;
    return DownloadRowDelegate::buttonAt(visualRect(index), *found, index.row(), point);
}

void DownloadListView::mousePressEvent(QMouseEvent* event) {
    QModelIndex index;
    const auto button =
        event->button() == Qt::LeftButton ? buttonAt(event->position().toPoint(), &index) : std::nullopt;
    pressed_.reset();
    if (button) pressed_ = std::make_pair(QPersistentModelIndex(index), *button);
    QListView::mousePressEvent(event);
}

void DownloadListView::mouseReleaseEvent(QMouseEvent* event) {
    const auto pressed = std::exchange(pressed_, std::nullopt);
    QListView::mouseReleaseEvent(event);
    if (!pressed || event->button() != Qt::LeftButton) return;
    QModelIndex index;
    const auto button = buttonAt(event->position().toPoint(), &index);
    if (!button || *button != pressed->second || index != pressed->first) return;
    if (const DownloadListRow* found = row(index)) {
        const DownloadListRow copy = *found;
        press(*button, copy);
    }
}

void DownloadListView::mouseMoveEvent(QMouseEvent* event) {
    viewport()->setCursor(buttonAt(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A press on a button is a click, never the start of a drag.
    if (pressed_) return;
    QListView::mouseMoveEvent(event);
}

void DownloadListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton || buttonAt(event->position().toPoint())) return;
    const DownloadListRow* found = row(indexAt(event->position().toPoint()));
    // Through the centre, which shows a dangerous file instead of starting it
    // and checks a missing one again.
    if (found && found->kind == DownloadListRow::Kind::Ended &&
        (found->action == DownloadListRow::Action::Open || found->action == DownloadListRow::Action::Reveal ||
         found->action == DownloadListRow::Action::MissingMark))
        center_.open(found->id);
}

void DownloadListView::contextMenuEvent(QContextMenuEvent* event) {
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    const QModelIndex index = keyboard ? currentIndex() : indexAt(event->pos());
    const DownloadListRow* found = row(index);
    if (!found || !found->isDownload()) return;
    const QPoint at = keyboard ? viewport()->mapToGlobal(visualRect(index).center()) : event->globalPos();
    Q_EMIT menuRequested(found->id, at);
}

void DownloadListView::startDrag(Qt::DropActions supportedActions) {
    const QModelIndexList dragged = selectedIndexes();
    QMimeData* data = dragged.isEmpty() ? nullptr : model_.mimeData(dragged);
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(viewport()->grab(visualRect(dragged.front())));
    drag->exec(supportedActions & Qt::CopyAction);
}

}  // namespace qiv
