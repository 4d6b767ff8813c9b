#include "DesignKit/Views/QivElidedLabel.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtGui/QTextOption>

#include <algorithm>
#include <cmath>

namespace qiv {

struct QivElidedLabel::Line {
    QString text;
    QFont font;
    int natural = 0;  // the whole text's width
    int width = -1;
    Qt::Alignment alignment;
    std::unique_ptr<QTextLayout> shown;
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
        line_->natural = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
    }
    return *line_;
}

const QivElidedLabel::Line& QivElidedLabel::lineFor(int width) const {
    width = std::max(width, 0);
    Line& line = measured();
    // The alignment is part of the layout: a label aligned after it was first drawn is laid out again.
    if (width == line.width && alignment() == line.alignment) return line;
    ++layoutCount_;
    line.width = width;
    line.alignment = alignment();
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
    if (options_.tooltip == Tooltip::None) return line;
    // The whole text where it is cut; as rich text only so that it wraps, every character of it escaped.
    auto* self = const_cast<QivElidedLabel*>(this);
    self->setToolTip(shown == line.text ? QString() : QStringLiteral("<p>%1</p>").arg(line.text.toHtmlEscaped()));
    return line;
}

QString QivElidedLabel::shownText() const {
    const Line& line = lineFor(contentsRect().width());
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
    if (!line.shown || line.shown->lineCount() == 0) return;
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.setClipRect(area);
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
