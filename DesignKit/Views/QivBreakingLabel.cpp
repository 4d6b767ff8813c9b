#include "DesignKit/Views/QivBreakingLabel.h"

#include <QtCore/QTextBoundaryFinder>
#include <QtGui/QClipboard>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextOption>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qiv {

namespace {

// Widths whose sizes are kept: the one shown, and those a layout pass asks for
// beside it (the preferred size, the widths a scroll area and its column try).
constexpr std::size_t qivBreakingLabelKept = 4;

// The longest stretch of the paragraph with no place to break a line in it.
qsizetype qivBreakingLabelLongestRun(const QString& paragraph) {
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, paragraph);
    qsizetype longest = 0;
    qsizetype last = 0;
    for (qsizetype next = breaks.toNextBoundary(); next >= 0; next = breaks.toNextBoundary()) {
        longest = std::max(longest, next - last);
        last = next;
    }
    return std::max(longest, paragraph.size() - last);
}

// A layout adds the width of every line it makes to a sum of its own, kept in
// 26-bit fixed point and cleared only when it shapes again; a text broken
// into lines this many pixels long in all is shaped afresh.
constexpr qreal qivBreakingLabelBrokenLimit = 1 << 20;

struct QivBreakingLabelBroken {
    qreal height = 0;
    qreal widest = 0;
    qreal lines = 0;  // the width of all lines made
};

// Breaks every paragraph into lines of at most `width`, one under the other.
QivBreakingLabelBroken qivBreakingLabelBreak(const std::vector<std::unique_ptr<QTextLayout>>& paragraphs,
                                             int width) {
    QivBreakingLabelBroken broken;
    for (const auto& layout : paragraphs) {
        layout->clearLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, broken.height));
            broken.height += line.height();
            broken.widest = std::max(broken.widest, line.naturalTextWidth());
            broken.lines += line.naturalTextWidth();
        }
    }
    return broken;
}

}  // namespace

// Each paragraph's layout stays open once begun: QTextLayout shapes its text
// again at every beginLayout, while clearLayout drops only the lines, so a new
// width makes new lines from the glyphs already shaped.
struct QivBreakingLabel::Shaped {
    QString text;
    QFont font;
    Qt::Alignment alignment;
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    std::vector<qsizetype> starts;  // where each paragraph starts in the text
    int brokenAt = -1;              // the width the paragraphs' lines are broken at
    qreal broken = 0;               // the width of all lines made since shaping
};

struct QivBreakingLabel::Laid {
    int width = 0;
    qreal height = 0;
    qreal widest = 0;
};

QivBreakingLabel::QivBreakingLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // QLabel keeps a text document of its own for a label that takes focus and
    // lays the whole text out in it on a focus change unless it has no text
    // interaction; selection and copying are this label's own.
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
}

QivBreakingLabel::~QivBreakingLabel() = default;

QivBreakingLabel::Shaped& QivBreakingLabel::shaped() const {
    const QString shown = text();
    const QFont shownFont = font();
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    if (shaped_ && shaped_->alignment == horizontal && shaped_->font == shownFont && shaped_->text == shown) {
        return *shaped_;
    }
    laid_.clear();
    return shapedAfresh();
}

QivBreakingLabel::Shaped& QivBreakingLabel::shapedAfresh() const {
    const QString shown = text();
    const QFont shownFont = font();
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    ++shapingCount_;
    auto made = std::make_unique<Shaped>();
    made->text = shown;
    made->font = shownFont;
    made->alignment = horizontal;
    qsizetype start = 0;
    for (const QString& paragraph : shown.split(QLatin1Char('\n'))) {
        auto layout = std::make_unique<QTextLayout>(paragraph, shownFont);
        QTextOption option(horizontal);
        option.setWrapMode(qivBreakingLabelLongestRun(paragraph) > unbrokenRunLimit
                               ? QTextOption::WrapAnywhere
                               : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        // Never ended: see Shaped. The glyphs are shaped as the first lines are made.
        layout->beginLayout();
        made->paragraphs.push_back(std::move(layout));
        made->starts.push_back(start);
        start += paragraph.size() + 1;
    }
    shaped_ = std::move(made);
    return *shaped_;
}

const QivBreakingLabel::Laid& QivBreakingLabel::laidFor(int textWidth) const {
    textWidth = std::max(textWidth, 1);
    Shaped* text = &shaped();
    for (auto it = laid_.begin(); it != laid_.end(); ++it) {
        // A layout pass asks for the size hint's width right after the hint:
        // the width of its widest line, which breaks the lines where they are.
        const bool same = it->width == textWidth || (text->alignment == Qt::AlignLeft && textWidth < it->width &&
                                                     textWidth == static_cast<int>(std::ceil(it->widest)));
        if (!same) continue;
        std::rotate(laid_.begin(), it, it + 1);
        return laid_.front();
    }

    // Shaped afresh only before a breaking: between the measuring that broke
    // the lines and the paint that draws them it would break them once more.
    if (text->broken >= qivBreakingLabelBrokenLimit) text = &shapedAfresh();
    ++layoutCount_;
    const QivBreakingLabelBroken broken = qivBreakingLabelBreak(text->paragraphs, textWidth);
    text->brokenAt = textWidth;
    text->broken += broken.lines;
    laid_.insert(laid_.begin(), Laid{textWidth, broken.height, broken.widest});
    if (laid_.size() > qivBreakingLabelKept) laid_.pop_back();
    return laid_.front();
}

const QivBreakingLabel::Shaped& QivBreakingLabel::linesFor(const Laid& laid) const {
    // Made by `laidFor`, which gave `laid`; shaped afresh, it keeps the sizes laid out.
    Shaped* text = shaped_.get();
    if (text->brokenAt != laid.width) {
        if (text->broken >= qivBreakingLabelBrokenLimit) text = &shapedAfresh();
        // Counted: a paint or click that breaks the lines again costs what a new width does.
        ++layoutCount_;
        text->broken += qivBreakingLabelBreak(text->paragraphs, laid.width).lines;
        text->brokenAt = laid.width;
    }
    return *text;
}

int QivBreakingLabel::textWidthFor(int width) const {
    const QMargins margins = contentsMargins();
    return width - margins.left() - margins.right() - 2 * margin();
}

int QivBreakingLabel::heightOf(const Laid& laid) const {
    const QMargins margins = contentsMargins();
    return static_cast<int>(std::ceil(laid.height)) + margins.top() + margins.bottom() + 2 * margin();
}

bool QivBreakingLabel::hasHeightForWidth() const {
    return true;
}

int QivBreakingLabel::heightForWidth(int width) const {
    return heightOf(laidFor(textWidthFor(width)));
}

QSize QivBreakingLabel::sizeHint() const {
    // As QLabel: wrapped at about eighty characters, narrower when the text is.
    const int preferred = std::min(QFontMetrics(font()).averageCharWidth() * 80, maximumWidth());
    const int textWidth = std::max(textWidthFor(preferred), 1);
    const Laid& laid = laidFor(textWidth);
    const int used = std::min(textWidth, static_cast<int>(std::ceil(laid.widest)));
    return {preferred - textWidth + used, heightOf(laid)};
}

QSize QivBreakingLabel::minimumSizeHint() const {
    // Any width will do: the text breaks wherever it must. One line high at least.
    const QMargins margins = contentsMargins();
    const int line = static_cast<int>(std::ceil(QFontMetricsF(font()).height()));
    return {0, line + margins.top() + margins.bottom() + 2 * margin()};
}

QPointF QivBreakingLabel::textOrigin(const Laid& laid) const {
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    qreal y = area.top();
    const qreal room = area.height() - laid.height;
    if (room > 0 && (alignment() & Qt::AlignVCenter)) y += room / 2;
    if (room > 0 && (alignment() & Qt::AlignBottom)) y += room;
    return {static_cast<qreal>(area.left()), y};
}

void QivBreakingLabel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Laid& laid = laidFor(area.width());
    const QPointF origin = textOrigin(laid);
    const Shaped& shown = linesFor(laid);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(palette().color(group, foregroundRole()));
    painter.setClipRect(area);

    const qsizetype length = shown.text.size();
    const qsizetype from = std::clamp<qsizetype>(std::min(anchor_, cursor_), 0, length);
    const qsizetype to = std::clamp<qsizetype>(std::max(anchor_, cursor_), 0, length);
    QTextCharFormat chosen;
    chosen.setBackground(palette().brush(group, QPalette::Highlight));
    chosen.setForeground(palette().brush(group, QPalette::HighlightedText));
    const QRectF clip = QRectF(event->rect()).translated(-origin);
    for (std::size_t i = 0; i < shown.paragraphs.size(); ++i) {
        const QTextLayout& layout = *shown.paragraphs[i];
        const qsizetype start = shown.starts[i];
        QList<QTextLayout::FormatRange> selections;
        const qsizetype selectedFrom = std::max(from, start);
        const qsizetype selectedTo = std::min<qsizetype>(to, start + layout.text().size());
        if (selectedFrom < selectedTo) {
            selections.append(
                {static_cast<int>(selectedFrom - start), static_cast<int>(selectedTo - selectedFrom), chosen});
        }
        layout.draw(&painter, origin, selections, clip);
    }
}

int QivBreakingLabel::positionAt(QPoint point) const {
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Laid& laid = laidFor(area.width());
    const QPointF at = QPointF(point) - textOrigin(laid);
    if (at.y() < 0) return 0;
    const Shaped& shown = linesFor(laid);
    for (std::size_t i = 0; i < shown.paragraphs.size(); ++i) {
        const QTextLayout& layout = *shown.paragraphs[i];
        const int lines = layout.lineCount();
        if (lines == 0) continue;
        const QTextLine last = layout.lineAt(lines - 1);
        if (at.y() >= last.y() + last.height() && i + 1 < shown.paragraphs.size()) continue;
        // The line under the point: the first whose bottom is below it.
        int low = 0;
        int high = lines - 1;
        while (low < high) {
            const int middle = (low + high) / 2;
            const QTextLine line = layout.lineAt(middle);
            if (at.y() < line.y() + line.height()) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return static_cast<int>(shown.starts[i]) + layout.lineAt(low).xToCursor(at.x());
    }
    return static_cast<int>(shown.text.size());
}

QString QivBreakingLabel::selection() const {
    const qsizetype length = text().size();
    const qsizetype from = std::clamp<qsizetype>(std::min(anchor_, cursor_), 0, length);
    const qsizetype to = std::clamp<qsizetype>(std::max(anchor_, cursor_), 0, length);
    return text().mid(from, to - from);
}

void QivBreakingLabel::copySelection(QClipboard::Mode mode) const {
    const QString chosen = selection();
    if (chosen.isEmpty()) return;
    if (mode == QClipboard::Selection && !QGuiApplication::clipboard()->supportsSelection()) return;
    QGuiApplication::clipboard()->setText(chosen, mode);
}

void QivBreakingLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    anchor_ = cursor_ = positionAt(event->position().toPoint());
    selecting_ = true;
    update();
}

void QivBreakingLabel::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_) {
        event->ignore();
        return;
    }
    cursor_ = positionAt(event->position().toPoint());
    update();
}

void QivBreakingLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (!selecting_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    selecting_ = false;
    cursor_ = positionAt(event->position().toPoint());
    copySelection(QClipboard::Selection);
    update();
}

void QivBreakingLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The word under the pointer.
    const QString shown = text();
    const int at = positionAt(event->position().toPoint());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, shown);
    words.setPosition(at);
    const qsizetype start = words.isAtBoundary() ? at : words.toPreviousBoundary();
    words.setPosition(at);
    qsizetype end = words.toNextBoundary();
    if (end < 0) end = shown.size();
    anchor_ = static_cast<int>(std::max<qsizetype>(start, 0));
    cursor_ = static_cast<int>(end);
    selecting_ = false;
    copySelection(QClipboard::Selection);
    update();
}

void QivBreakingLabel::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copySelection(QClipboard::Clipboard);
    } else if (event->matches(QKeySequence::SelectAll)) {
        anchor_ = 0;
        cursor_ = static_cast<int>(text().size());
        update();
    } else {
        event->ignore();
    }
}

void QivBreakingLabel::contextMenuEvent(QContextMenuEvent* event) {
    // The same two entries, in the same words, as a selectable QLabel's menu.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"), this,
                                    [this] { copySelection(QClipboard::Clipboard); });
    copy->setEnabled(!selection().isEmpty());
    menu->addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"), this, [this] {
        anchor_ = 0;
        cursor_ = static_cast<int>(text().size());
        update();
    });
    menu->popup(event->globalPos());
}

}  // namespace qiv
