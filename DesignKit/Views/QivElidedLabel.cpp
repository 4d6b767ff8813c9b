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
#include <numeric>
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
    // An emoji is measured only when a width may show it; till then `width` is the most it can take.
    bool measured = true;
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

// The most glyphs a character (grapheme cluster) of colour emoji can be drawn
// as: one for each of its code points, where the font joins none of them, less
// those never drawn (a joiner, a presentation selector, a subdivision's tags).
int elidedPictographGlyphs(QStringView character) {
    int glyphs = 0;
    for (const char32_t code : character.toUcs4()) {
        const bool unseen =
            code == 0x200D || (code >= 0xFE00 && code <= 0xFE0F) || (code >= 0xE0020 && code <= 0xE007F);
        if (!unseen) ++glyphs;
    }
    return std::max(glyphs, 1);
}

// The room an emoji glyph may take in `font`: an emoji's width is guessed
// from it until a width may show that emoji, and a label given the room it
// guessed shows the emoji whole and then asks for just their width. Not less
// than a line's height, as a colour font's glyphs are not all as wide.
qreal elidedPictographGlyph(const QFont& font) {
    static const QString smile = QString::fromUcs4(U"\U0001F600", 1);
    return std::max(QivPictographs::metrics(smile, font).advance, QFontMetricsF(font).height());
}

// The text as pieces when it holds a colour emoji and reads left to right, else none.
std::vector<ElidedPiece> elidedPieces(const QString& text, const QFont& font) {
    if (elidedReadsRightToLeft(text)) return {};
    // The characters drawn in colour, measured later, only those a width may show.
    std::vector<std::pair<qsizetype, qsizetype>> pictographs;
    qsizetype from = 0;
    for (const qsizetype to : elidedCharacterEnds(text)) {
        if (isPictograph(QStringView(text).mid(from, to - from))) pictographs.emplace_back(from, to);
        from = to;
    }
    if (pictographs.empty()) return {};
    const qreal glyph = elidedPictographGlyph(font);
    std::vector<ElidedPiece> pieces;
    qsizetype run = 0;  // where the present run of ordinary characters starts
    for (const auto& [start, end] : pictographs) {
        const QStringView character = QStringView(text).mid(start, end - start);
        if (run < start) pieces.push_back(elidedPlainPiece(text.mid(run, start - run), font));
        pieces.push_back({character.toString(), true, elidedPictographGlyphs(character) * glyph, nullptr, false});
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

// The width of the pieces, those not measured yet at the most they can take.
int elidedNatural(const std::vector<ElidedPiece>& pieces) {
    qreal natural = 0;
    for (const ElidedPiece& piece : pieces) natural += piece.width;
    return static_cast<int>(std::ceil(natural));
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
            line_->ascent = metrics.ascent();
            line_->descent = metrics.descent();
            for (const ElidedPiece& piece : line_->pieces) {
                if (piece.pictograph || piece.plain->lineCount() == 0) continue;
                line_->ascent = std::max(line_->ascent, piece.plain->lineAt(0).ascent());
                line_->descent = std::max(line_->descent, piece.plain->lineAt(0).descent());
            }
            line_->natural = elidedNatural(line_->pieces);
        }
    }
    return *line_;
}

void QivElidedLabel::measurePieces(Line& line, const std::vector<std::size_t>& which) const {
    QList<QStringView> characters;
    for (const std::size_t i : which)
        if (!line.pieces[i].measured) characters.push_back(line.pieces[i].text);
    if (characters.isEmpty()) return;
    QivPictographs::measureAll(characters, line.font);
    for (const std::size_t i : which) {
        ElidedPiece& piece = line.pieces[i];
        if (piece.measured) continue;
        const QivPictographs::Metrics drawn = QivPictographs::metrics(piece.text, line.font);
        piece.width = drawn.advance;
        piece.measured = true;
        line.ascent = std::max(line.ascent, drawn.ascent);
        line.descent = std::max(line.descent, drawn.descent);
    }
    // What it asks of its layout follows what is now known of its width.
    const int natural = elidedNatural(line.pieces);
    if (natural == line.natural) return;
    line.natural = natural;
    const_cast<QivElidedLabel*>(this)->updateGeometry();
}

qreal QivElidedLabel::measureUntil(Line& line, const std::vector<std::size_t>& order, qreal need) const {
    qreal known = 0;
    std::size_t done = 0;
    while (done < order.size() && known <= need) {
        // The pieces that may be needed, those not measured yet taken at the most they can be: measured together.
        std::vector<std::size_t> next;
        qreal guessed = known;
        for (std::size_t k = done; k < order.size() && guessed <= need; ++k) {
            next.push_back(order[k]);
            guessed += line.pieces[order[k]].width;
        }
        measurePieces(line, next);
        for (; done < order.size() && known <= need && line.pieces[order[done]].measured; ++done)
            known += line.pieces[order[done]].width;
    }
    return known;
}

void QivElidedLabel::cutPieces(Line& line, int width) const {
    // Only the emoji this width may show are measured: from the end kept, until past the width (or the
    // text's end, when it then fits whole).
    std::vector<std::size_t> order(line.pieces.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    if (width >= line.natural || options_.cut == Qt::ElideNone) {
        measurePieces(line, order);
    } else if (options_.cut == Qt::ElideLeft) {
        measureUntil(line, {order.rbegin(), order.rend()}, width);
    } else if (options_.cut == Qt::ElideMiddle) {
        measureUntil(line, order, width / 2.0);
        measureUntil(line, {order.rbegin(), order.rend()}, width / 2.0);
    } else {
        measureUntil(line, order, width);
    }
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
