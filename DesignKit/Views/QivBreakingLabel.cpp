#include "DesignKit/Views/QivBreakingLabel.h"

#include <QtGui/QTextDocument>
#include <QtGui/QTextOption>

#include <algorithm>

namespace qiv {

QivBreakingLabel::QivBreakingLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

bool QivBreakingLabel::measuredFor(int width) const {
    return measure_.width == width && measure_.text == text() && measure_.font == font();
}

int QivBreakingLabel::heightForWidth(int width) const {
    if (measuredFor(width)) return measure_.height;
    breakAnywhere();
    const int height = QLabel::heightForWidth(width);
    const QSize hint = QLabel::sizeHint();
    measure_ = {width, text(), font(), height, hint};
    return height;
}

QSize QivBreakingLabel::sizeHint() const {
    if (measure_.width >= 0 && measure_.text == text() && measure_.font == font()) return measure_.hint;
    breakAnywhere();
    return QLabel::sizeHint();
}

QSize QivBreakingLabel::minimumSizeHint() const {
    breakAnywhere();
    // Any width will do: the text breaks wherever it must.
    return {0, QLabel::minimumSizeHint().height()};
}

void QivBreakingLabel::paintEvent(QPaintEvent* event) {
    breakAnywhere();
    QLabel::paintEvent(event);
}

void QivBreakingLabel::breakAnywhere() const {
    static_cast<void>(QLabel::heightForWidth(std::max(width(), 1)));  // QLabel lays its document out here
    auto* document = findChild<QTextDocument*>();
    if (!document) return;
    QTextOption option = document->defaultTextOption();
    if (option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere) return;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
}

}  // namespace qiv
