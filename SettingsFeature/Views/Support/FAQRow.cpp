#include "SettingsFeature/Views/Support/FAQRow.h"

#include "CoreKit/BoundedText.h"
#include "CoreKit/DisplayText.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "SettingsFeature/Support/SupportFAQModel.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace qiv {

namespace {

// The FAQ row's toggle: the title, the open or closed glyph, and the divider
// over its top edge.
class SupportPageFAQToggle : public QAbstractButton {
public:
    SupportPageFAQToggle(const QString& title, bool expanded) : expanded_(expanded) {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(FAQRow::toggleHeight);
        setAccessibleName(title);
        setAccessibleDescription(expanded ? SettingsStrings::faqExpanded() : SettingsStrings::faqCollapsed());
    }

    QString glyph() const { return expanded_ ? QStringLiteral("⌄") : QStringLiteral("›"); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (isDown()) painter.setOpacity(0.6);
        painter.fillRect(QRect(0, 0, width(), 1), QivColors::Border::divider.color());
        qivTextStyle(painter, QivTypography::body);
        const QFontMetrics metrics(QivTypography::body.font());
        const int glyphWidth = metrics.horizontalAdvance(glyph());
        qivForeground(painter, QivColors::Text::tertiary);
        painter.drawText(QRect(width() - glyphWidth, 0, glyphWidth, height()), Qt::AlignCenter, glyph());
        qivForeground(painter, QivColors::Text::primary);
        const int titleWidth = std::max(0, width() - glyphWidth - 8);
        painter.drawText(QRect(0, 0, titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(text(), Qt::ElideRight, titleWidth));
    }

private:
    bool expanded_;
};

}  // namespace

FAQRow::FAQRow(const OperationsContent& faq, bool expanded, std::function<void()> toggle, QWidget* parent)
    : QWidget(parent), faq_(faq), expanded_(expanded) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, expanded ? 12 : 0);
    stack->setSpacing(0);
    // The backend's words, bounded: the title is cut again at every paint, the answer laid out whole.
    toggle_ = new SupportPageFAQToggle(
        boundedText(faq.title, &displayText::singleLine, SupportFAQModel::titleBound, QStringLiteral("…")), expanded);
    toggle_->setObjectName(QStringLiteral("faqToggle"));
    connect(toggle_, &QAbstractButton::clicked, this, [toggle = std::move(toggle)] {
        if (toggle) toggle();
    });
    stack->addWidget(toggle_);
    if (expanded) {
        // Four points of extra leading: the answer as escaped rich text with a fixed line height.
        const QString body =
            boundedText(faq.body, &displayText::withoutDropped, SupportFAQModel::answerBound,
                        QStringLiteral("…"));
        QLabel* answer = makeSettingsLabel(QString(), QivTypography::caption, QivColors::Text::secondary, this, true);
        answer->setObjectName(QStringLiteral("faqAnswer"));
        answer->setTextFormat(Qt::RichText);
        answer->setText(QStringLiteral("<div style=\"line-height: %1px;\">%2</div>")
                            .arg(QString::number(int(QivTypography::caption.lineHeight) + answerExtraLeading),
                                 body.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
        answer->setProperty("plainText", body);
        answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
        stack->addWidget(answer);
    }
}

void FAQRow::paintEvent(QPaintEvent*) {}

}  // namespace qiv
