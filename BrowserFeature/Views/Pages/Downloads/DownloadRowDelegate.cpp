#include "BrowserFeature/Views/Pages/Downloads/DownloadRowDelegate.h"

#include "BrowserFeature/Downloads/BrowserDownloadListModel.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Pages/Downloads/ProgressTrack.h"
#include "BrowserFeature/Views/Sheets/DownloadBadge.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {
namespace {

using DownloadRowKind = BrowserDownloadListRow::Kind;
using DownloadRowButton = DownloadRowDelegate::Button;

// The list's margins above its first line and below its last, and the space
// under a section title, a card and a day's panel.
constexpr int listTop = 10;
constexpr int listBottom = 8;
constexpr int gap = 10;
constexpr int cardInset = 14;
constexpr int rowInset = 12;
constexpr int textGap = 12;
constexpr int cardButtonGap = 14;
constexpr int statusGap = 8;
constexpr int trackGap = 6;
constexpr int titleDetailGap = 2;

int lineHeight(const QivTextStyle& style) {
    return int(std::ceil(QFontMetricsF(style.font()).height()));
}

// The height a label of this text takes: a fallback font for Chinese text
// may make it taller than the style's own line.
int labelHeight(const QivTextStyle& style, const QString& text) {
    return QFontMetrics(style.font()).boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, text).height();
}

int textWidth(const QivTextStyle& style, const QString& text) {
    return int(std::ceil(QFontMetricsF(style.font()).horizontalAdvance(text)));
}

bool isLast(int index, const QModelIndex& model) {
    return model.isValid() && index == model.model()->rowCount() - 1;
}

int topOf(int index) {
    return index == 0 ? listTop : 0;
}

const QivTextStyle& buttonStyle(DownloadRowButton button, const BrowserDownloadListRow& row) {
    return button == DownloadRowButton::Action && row.action == BrowserDownloadListRow::Action::MissingMark
               ? QivTypography::caption
               : QivTypography::labelMedium;
}

void drawElided(QPainter& painter, const QRect& frame, const QString& text, const QivTextStyle& style,
                QivColorToken colour, Qt::TextElideMode mode) {
    qivTextStyle(painter, style);
    qivForeground(painter, colour);
    painter.drawText(frame, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text, mode, frame.width()));
}

}  // namespace

DownloadRowDelegate::DownloadRowDelegate(const BrowserPalette& palette, QObject* parent)
    : QStyledItemDelegate(parent), palette_(palette) {}

QString DownloadRowDelegate::title(DownloadRowButton button, const Row& row) {
    switch (button) {
        case DownloadRowButton::Pause: return BrowserStrings::downloadsPause();
        case DownloadRowButton::Resume: return BrowserStrings::downloadsResume();
        case DownloadRowButton::Cancel: return BrowserStrings::downloadsCancel();
        case DownloadRowButton::Action: return BrowserDownloadListModel::actionTitle(row.action);
    }
    return {};
}

QRect DownloadRowDelegate::panel(const QRect& item, const Row& row, int index) {
    const int top = item.top() + topOf(index);
    switch (row.kind) {
        case DownloadRowKind::Header: return {item.left(), top, item.width(), labelHeight(QivTypography::labelMedium, row.title)};
        case DownloadRowKind::Running: return {item.left(), top, item.width(), int(BrowserMetrics::downloadsActiveCardHeight)};
        case DownloadRowKind::Ended: return {item.left(), top, item.width(), int(BrowserMetrics::downloadsDoneRowHeight)};
    }
    return item;
}

std::vector<std::pair<DownloadRowButton, QRect>> DownloadRowDelegate::buttons(const QRect& item, const Row& row, int index) {
    const QRect frame = panel(item, row, index);
    std::vector<DownloadRowButton> shown;
    if (row.kind == DownloadRowKind::Running) {
        shown = {row.paused ? DownloadRowButton::Resume : DownloadRowButton::Pause, DownloadRowButton::Cancel};
    } else if (row.kind == DownloadRowKind::Ended && row.action != BrowserDownloadListRow::Action::None) {
        shown = {DownloadRowButton::Action};
    }
    std::vector<std::pair<DownloadRowButton, QRect>> placed;
    int right = frame.right() + 1 - (row.kind == DownloadRowKind::Running ? cardInset : rowInset);
    for (auto button = shown.rbegin(); button != shown.rend(); ++button) {
        const QivTextStyle& style = buttonStyle(*button, row);
        const int width = textWidth(style, title(*button, row));
        const int height = lineHeight(style);
        placed.insert(placed.begin(),
                      {*button, QRect(right - width, frame.top() + (frame.height() - height) / 2, width, height)});
        right -= width + cardButtonGap;
    }
    return placed;
}

std::optional<DownloadRowButton> DownloadRowDelegate::buttonAt(const QRect& item, const Row& row, int index, const QPoint& point) {
    for (const auto& [button, frame] : buttons(item, row, index))
        if (frame.contains(point)) return button;
    return std::nullopt;
}

QRect DownloadRowDelegate::track(const QRect& item, const Row& row, int index) {
    const QRect card = panel(item, row, index);
    const auto placed = buttons(item, row, index);
    const int left = card.left() + cardInset + int(BrowserMetrics::downloadsActiveBadgeSize) + textGap;
    const int right = (placed.empty() ? card.right() + 1 - cardInset : placed.front().second.left()) - textGap;
    // The detail line sits at the card's foot; the name's line takes what is left above the track.
    const int detailTop = card.bottom() + 1 - labelHeight(QivTypography::micro, row.detail);
    return {left, detailTop - trackGap - ProgressTrack::height, right - left, ProgressTrack::height};
}

QSize DownloadRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const BrowserDownloadListModel*>(index.model());
    const Row* row = model ? model->rowAt(index) : nullptr;
    if (!row) return {};
    int height = topOf(index.row()) + panel(QRect(), *row, 0).height();
    if (row->kind != DownloadRowKind::Ended || row->endsGroup) height += gap;
    if (isLast(index.row(), index)) height += listBottom;
    return {option.rect.width(), height};
}

void DownloadRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const BrowserDownloadListModel*>(index.model());
    const Row* row = model ? model->rowAt(index) : nullptr;
    if (!row) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (row->kind) {
        case DownloadRowKind::Header: paintHeader(*painter, option.rect, *row, index.row()); break;
        case DownloadRowKind::Running: paintRunning(*painter, option.rect, *row, index.row()); break;
        case DownloadRowKind::Ended: paintEnded(*painter, option.rect, *row, index.row()); break;
    }
    if (row->isDownload() && (option.state & QStyle::State_HasFocus)) {
        // The keyboard's place, inside the card or row so nothing around it moves.
        const QRectF ring = QRectF(panel(option.rect, *row, index.row())).adjusted(1, 1, -1, -1);
        painter->setPen(QPen(QivColors::Brand::focus.color(), 2));
        painter->setBrush(Qt::NoBrush);
        const double radius = row->kind == DownloadRowKind::Running ? BrowserMetrics::downloadsCardRadius - 1 : 8;
        painter->drawRoundedRect(ring, radius, radius);
    }
    painter->restore();
}

void DownloadRowDelegate::paintHeader(QPainter& painter, const QRect& item, const Row& row, int index) const {
    drawElided(painter, panel(item, row, index), row.title, QivTypography::labelMedium, palette_.textTertiary,
               Qt::ElideRight);
}

void DownloadRowDelegate::paintRunning(QPainter& painter, const QRect& item, const Row& row, int index) const {
    const QRect card = panel(item, row, index);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette_.panelBackground.color());
    painter.drawRoundedRect(QRectF(card), BrowserMetrics::downloadsCardRadius, BrowserMetrics::downloadsCardRadius);

    const int badge = int(BrowserMetrics::downloadsActiveBadgeSize);
    DownloadBadge::paint(painter,
                         QRectF(card.left() + cardInset, card.top() + (card.height() - badge) / 2, badge, badge),
                         row.title, row.fileKind);

    const QRect bar = track(item, row, index);
    QRect name(bar.left(), card.top(), bar.width(), bar.top() - trackGap - card.top());
    if (row.statusMark) {
        const int width = textWidth(QivTypography::labelMedium, *row.statusMark);
        const QRect mark(name.right() + 1 - width, name.top(), width, name.height());
        qivTextStyle(painter, QivTypography::labelMedium);
        qivForeground(painter, row.paused ? QivColors::Status::warning : QivColors::Text::brand);
        painter.drawText(mark, Qt::AlignLeft | Qt::AlignVCenter, *row.statusMark);
        name.setRight(mark.left() - statusGap - 1);
    }
    drawElided(painter, name, row.title, QivTypography::bodyMedium, palette_.textPrimary, Qt::ElideMiddle);
    // Paused shows where it stopped, also of an unknown size.
    ProgressTrack::paint(painter, QRectF(bar), row.fraction, row.paused, row.indeterminate && !row.paused, palette_);
    const int detailHeight = labelHeight(QivTypography::micro, row.detail);
    drawElided(painter, QRect(bar.left(), card.bottom() + 1 - detailHeight, bar.width(), detailHeight), row.detail,
               QivTypography::micro, palette_.textTertiary, Qt::ElideMiddle);
    for (const auto& [button, frame] : buttons(item, row, index)) {
        qivTextStyle(painter, QivTypography::labelMedium);
        qivForeground(painter, QivColors::Brand::focus);
        painter.drawText(frame, Qt::AlignLeft | Qt::AlignVCenter, title(button, row));
    }
}

void DownloadRowDelegate::paintEnded(QPainter& painter, const QRect& item, const Row& row, int index) const {
    const QRect frame = panel(item, row, index);
    // The day's panel, drawn a row at a time: rounded only at its ends.
    QPainterPath shape;
    const double radius = BrowserMetrics::downloadsCardRadius;
    const bool first = !row.showsDivider;
    const QRectF area(frame);
    shape.addRoundedRect(area.adjusted(0, first ? 0 : -2 * radius, 0, row.endsGroup ? 0 : 2 * radius), radius, radius);
    painter.save();
    painter.setClipRect(area);
    painter.fillPath(shape, palette_.panelBackground.color());
    painter.restore();
    if (row.showsDivider)
        painter.fillRect(QRectF(frame.left(), frame.top(), frame.width(), BrowserMetrics::cardBorder),
                         palette_.divider.color());

    const int badge = int(BrowserMetrics::downloadsDoneBadgeSize);
    if (row.missing) painter.setOpacity(0.45);
    DownloadBadge::paint(painter,
                         QRectF(frame.left() + rowInset, frame.top() + (frame.height() - badge) / 2, badge, badge),
                         row.title, row.fileKind);
    painter.setOpacity(1);

    const auto placed = buttons(item, row, index);
    const int left = frame.left() + rowInset + badge + textGap;
    const int right = (placed.empty() ? frame.right() + 1 - rowInset : placed.front().second.left()) - textGap;
    const int titleHeight = labelHeight(QivTypography::body, row.title);
    const int detailHeight = labelHeight(QivTypography::micro, row.detail);
    const int top = frame.top() + (frame.height() - titleHeight - titleDetailGap - detailHeight) / 2;
    drawElided(painter, QRect(left, top, right - left, titleHeight), row.title, QivTypography::body,
               row.missing ? palette_.textTertiary : palette_.textPrimary, Qt::ElideMiddle);
    drawElided(painter, QRect(left, top + titleHeight + titleDetailGap, right - left, detailHeight), row.detail,
               QivTypography::micro, row.failed ? QivColors::Text::danger : palette_.textTertiary, Qt::ElideMiddle);
    for (const auto& [button, place] : placed) {
        const bool mark = row.action == BrowserDownloadListRow::Action::MissingMark;
        qivTextStyle(painter, buttonStyle(button, row));
        qivForeground(painter, mark ? palette_.textTertiary : QivColors::Brand::focus);
        painter.drawText(place, Qt::AlignLeft | Qt::AlignVCenter, title(button, row));
    }
}

}  // namespace qiv
