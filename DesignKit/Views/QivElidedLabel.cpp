#include "DesignKit/Views/QivElidedLabel.h"

#include "CoreKit/BoundedText.h"
#include "DesignKit/Painting/QivPictographs.h"

#include <QtCore/QEvent>
#include <QtCore/QTextBoundaryFinder>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtGui/QTextOption>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace qiv {

namespace {

// A piece of a text drawn piece by piece: a run of ordinary characters laid
// out as one, or one colour emoji.
struct ElidedPiece {
    QString text;
    bool pictograph = false;
    qreal width = 0;
    std::shared_ptr<QTextLayout> plain;  // a run's layout, shared by every width that shows it whole
};

std::shared_ptr<QTextLayout> elidedPlainLayout(const QString& text, const QFont& font) {
    auto layout = std::make_shared<QTextLayout>(text, font);
    layout->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) line.setLineWidth(1e6);
    layout->endLayout();
    return layout;
}

ElidedPiece elidedPlainPiece(const QString& text, const QFont& font) {
    ElidedPiece piece{text, false, 0, elidedPlainLayout(text, font)};
    if (piece.plain->lineCount() > 0) piece.width = piece.plain->lineAt(0).horizontalAdvance();
    return piece;
}

bool elidedReadsRightToLeft(const QString& text) {
    for (const QChar c : text) {
        switch (c.direction()) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirRLI: return true;
            default: break;
        }
    }
    return false;
}

// The ends of the characters (grapheme clusters) of `text`, after 0.
std::vector<qsizetype> elidedCharacterEnds(const QString& text) {
    std::vector<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) ends.push_back(at);
    return ends;
}

// The text as pieces when it holds a colour emoji and reads left to right, else none.
std::vector<ElidedPiece> elidedPieces(const QString& text, const QFont& font) {
    if (elidedReadsRightToLeft(text)) return {};
    // The characters drawn in colour, shaped together where the cache lacks them.
    std::vector<std::pair<qsizetype, qsizetype>> pictographs;
    QList<QStringView> characters;
    qsizetype from = 0;
    for (const qsizetype to : elidedCharacterEnds(text)) {
        const QStringView character = QStringView(text).mid(from, to - from);
        if (isPictograph(character)) {
            pictographs.emplace_back(from, to);
            characters.push_back(character);
        }
        from = to;
    }
    if (pictographs.empty()) return {};
    QivPictographs::measureAll(characters, font);
    std::vector<ElidedPiece> pieces;
    qsizetype run = 0;  // where the present run of ordinary characters starts
    for (const auto& [start, end] : pictographs) {
        const QStringView character = QStringView(text).mid(start, end - start);
        if (run < start) pieces.push_back(elidedPlainPiece(text.mid(run, start - run), font));
        pieces.push_back({character.toString(), true, QivPictographs::metrics(character, font).advance, nullptr});
        run = end;
    }
    if (run < text.size()) pieces.push_back(elidedPlainPiece(text.mid(run), font));
    return pieces;
}

// The most of `piece` (a run) from its start, or to its end, within `room`, cut between characters.
ElidedPiece elidedPartOf(const ElidedPiece& piece, qreal room, bool fromStart, const QFont& font) {
    if (!piece.plain || piece.plain->lineCount() == 0) return {};
    const QTextLine line = piece.plain->lineAt(0);
    qsizetype cut = fromStart ? 0 : piece.text.size();
    std::vector<qsizetype> ends = elidedCharacterEnds(piece.text);
    if (fromStart) {
        for (const qsizetype end : ends) {
            if (line.cursorToX(int(end)) > room) break;
            cut = end;
        }
    } else {
        ends.insert(ends.begin(), 0);
        for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
            if (piece.width - line.cursorToX(int(*it)) > room) break;
            cut = *it;
        }
    }
    const QString part = fromStart ? piece.text.left(cut) : piece.text.mid(cut);
    if (part.isEmpty()) return {};
    return elidedPlainPiece(part, font);
}

// The pieces from the start (or the end) that fit in `room`, in the text's order.
std::vector<ElidedPiece> elidedTake(const std::vector<ElidedPiece>& pieces, qreal room, bool fromStart,
                                    const QFont& font) {
    std::vector<ElidedPiece> taken;
    const auto take = [&](const ElidedPiece& piece) {
        if (piece.width <= room) {
            taken.push_back(piece);
            room -= piece.width;
            return true;
        }
        if (!piece.pictograph) {
            ElidedPiece part = elidedPartOf(piece, room, fromStart, font);
            if (!part.text.isEmpty()) taken.push_back(std::move(part));
        }
        return false;
    };
    if (fromStart) {
        for (const ElidedPiece& piece : pieces)
            if (!take(piece)) break;
    } else {
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
            if (!take(*it)) break;
        std::reverse(taken.begin(), taken.end());
    }
    return taken;
}

}  // namespace

struct QivElidedLabel::Line {
    QString text;
    QFont font;
    int natural = 0;  // the whole text's width
    int width = -1;
    Qt::Alignment alignment;
    std::unique_ptr<QTextLayout> shown;
    // A text holding colour emoji is drawn piece by piece, each emoji from
    // QivPictographs: shaped once for every label that shows it, not once a label.
    std::vector<ElidedPiece> pieces;
    std::vector<ElidedPiece> shownPieces;
    QString shownText;
    qreal shownLeft = 0;  // where the shown pieces start, for the alignment
    qreal ascent = 0;
    qreal descent = 0;
};

QivElidedLabel::QivElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QivElidedLabel(text, Options{.cut = mode}, parent) {}

QivElidedLabel::QivElidedLabel(const QString& text, const Options& options, QWidget* parent)
    : QLabel(text, parent), options_(options) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(options_.width == Width::Leftover ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                  QSizePolicy::Fixed);
}

QivElidedLabel::~QivElidedLabel() = default;

QivElidedLabel::Line& QivElidedLabel::measured() const {
    if (!line_ || line_->text != text() || line_->font != font()) {
        ++layoutCount_;
        line_ = std::make_unique<Line>();
        line_->text = text();
        line_->font = font();
        line_->pieces = elidedPieces(line_->text, line_->font);
        if (line_->pieces.empty()) {
            line_->natural = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
        } else {
            const QFontMetricsF metrics(font());
            qreal natural = 0;
            line_->ascent = metrics.ascent();
            line_->descent = metrics.descent();
            for (const ElidedPiece& piece : line_->pieces) {
                natural += piece.width;
                if (piece.pictograph) {
                    const QivPictographs::Metrics drawn = QivPictographs::metrics(piece.text, font());
                    line_->ascent = std::max(line_->ascent, drawn.ascent);
                    line_->descent = std::max(line_->descent, drawn.descent);
                } else if (piece.plain->lineCount() > 0) {
                    line_->ascent = std::max(line_->ascent, piece.plain->lineAt(0).ascent());
                    line_->descent = std::max(line_->descent, piece.plain->lineAt(0).descent());
                }
            }
            line_->natural = static_cast<int>(std::ceil(natural));
        }
    }
    return *line_;
}

void QivElidedLabel::cutPieces(Line& line, int width) const {
    std::vector<ElidedPiece> shown;
    if (width >= line.natural || options_.cut == Qt::ElideNone) {
        shown = line.pieces;
    } else {
        ElidedPiece ellipsis = elidedPlainPiece(QStringLiteral("…"), line.font);
        const qreal room = std::max<qreal>(0, width - ellipsis.width);
        if (options_.cut == Qt::ElideLeft) {
            shown = elidedTake(line.pieces, room, false, line.font);
            shown.insert(shown.begin(), std::move(ellipsis));
        } else if (options_.cut == Qt::ElideMiddle) {
            shown = elidedTake(line.pieces, room / 2, true, line.font);
            std::vector<ElidedPiece> tail = elidedTake(line.pieces, room / 2, false, line.font);
            shown.push_back(std::move(ellipsis));
            for (ElidedPiece& piece : tail) shown.push_back(std::move(piece));
        } else {
            shown = elidedTake(line.pieces, room, true, line.font);
            shown.push_back(std::move(ellipsis));
        }
    }
    line.shownText.clear();
    qreal total = 0;
    for (const ElidedPiece& piece : shown) {
        line.shownText += piece.text;
        total += piece.width;
    }
    const Qt::Alignment horizontal = line.alignment & Qt::AlignHorizontal_Mask;
    line.shownLeft = 0;
    if (horizontal & (Qt::AlignRight | Qt::AlignTrailing))
        line.shownLeft = width - total;
    else if (horizontal & Qt::AlignHCenter)
        line.shownLeft = (width - total) / 2;
    line.shownPieces = std::move(shown);
}

const QivElidedLabel::Line& QivElidedLabel::lineFor(int width) const {
    width = std::max(width, 0);
    Line& line = measured();
    // The alignment is part of the layout: a label aligned after it was first drawn is laid out again.
    if (width == line.width && alignment() == line.alignment) return line;
    ++layoutCount_;
    line.width = width;
    line.alignment = alignment();
    if (!line.pieces.empty()) {
        cutPieces(line, width);
        setWholeInTooltip(line.shownText != line.text);
        return line;
    }
    const QString shown =
        width >= line.natural ? line.text : QFontMetrics(font()).elidedText(line.text, options_.cut, width);
    line.shown = std::make_unique<QTextLayout>(shown, font());
    line.shown->setCacheEnabled(true);
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::NoWrap);
    line.shown->setTextOption(option);
    line.shown->beginLayout();
    QTextLine first = line.shown->createLine();
    if (first.isValid()) first.setLineWidth(width);
    line.shown->endLayout();
    setWholeInTooltip(shown != line.text);
    return line;
}

void QivElidedLabel::setWholeInTooltip(bool cut) const {
    if (options_.tooltip == Tooltip::None) return;
    // The whole text where it is cut; as rich text only so that it wraps, every character of it escaped.
    auto* self = const_cast<QivElidedLabel*>(this);
    self->setToolTip(cut ? QStringLiteral("<p>%1</p>").arg(line_->text.toHtmlEscaped()) : QString());
}

QString QivElidedLabel::shownText() const {
    const Line& line = lineFor(contentsRect().width());
    if (!line.pieces.empty()) return line.shownText;
    return line.shown ? line.shown->text() : QString();
}

QSize QivElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int height = static_cast<int>(std::ceil(QFontMetricsF(font()).height()));
    return {measured().natural + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize QivElidedLabel::minimumSizeHint() const {
    // Any width will do, the text is cut to whatever it gets; a cut in the middle keeps room for both ends.
    if (options_.width != Width::WholeKeepingBothEnds) return {0, sizeHint().height()};
    const QMargins margins = contentsMargins();
    return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("0…0")) + margins.left() + margins.right(),
            sizeHint().height()};
}

void QivElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const Line& line = lineFor(area.width());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.setClipRect(area);
    if (!line.pieces.empty()) {
        const qreal lineHeight = line.ascent + line.descent;
        qreal top = area.top();
        if (alignment() & Qt::AlignVCenter) top += (area.height() - lineHeight) / 2;
        if (alignment() & Qt::AlignBottom) top += area.height() - lineHeight;
        const qreal baseline = top + line.ascent;
        qreal x = area.left() + line.shownLeft;
        for (const ElidedPiece& piece : line.shownPieces) {
            if (piece.pictograph) {
                QivPictographs::draw(painter, QPointF(x, baseline), piece.text, line.font);
            } else if (piece.plain->lineCount() > 0) {
                piece.plain->draw(&painter, QPointF(x, baseline - piece.plain->lineAt(0).ascent()));
            }
            x += piece.width;
        }
        return;
    }
    if (!line.shown || line.shown->lineCount() == 0) return;
    const qreal lineHeight = line.shown->lineAt(0).height();
    qreal top = area.top();
    if (alignment() & Qt::AlignVCenter) top += (area.height() - lineHeight) / 2;
    if (alignment() & Qt::AlignBottom) top += area.height() - lineHeight;
    line.shown->draw(&painter, QPointF(area.left(), top));
}

void QivElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateGeometry();
}

}  // namespace qiv
