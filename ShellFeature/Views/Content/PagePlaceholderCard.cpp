#include "ShellFeature/Views/Content/PagePlaceholderCard.h"

#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "ShellFeature/Pages/SidebarLayoutPolicy.h"
#include "ShellFeature/Presenter/ShellMetrics.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Texts/ShellStrings.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <cmath>

namespace qiv {

namespace {

constexpr int lineSpacing = 10;

QLabel* line(QWidget* parent, const QivTextStyle& style, QivColorToken colour) {
    auto* text = new QLabel(parent);
    qivTextStyle(*text, style);
    qivForeground(*text, colour);
    text->setAlignment(Qt::AlignCenter);
    return text;
}

}  // namespace

PagePlaceholderCard::PagePlaceholderCard(ShellState& state, QWidget* parent) : QWidget(parent), state_(state) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(int(ShellMetrics::contentInsetHorizontal), int(ShellMetrics::contentInsetTop),
                              int(ShellMetrics::contentInsetHorizontal), int(ShellMetrics::contentInsetBottom));
    stack->setSpacing(lineSpacing);
    stack->addStretch(1);
    code_ = line(this, QivTypography::numberLarge, QivColors::Text::brand);
    subject_ = line(this, QivTypography::cardTitle, QivColors::Text::primary);
    step_ = line(this, QivTypography::caption, QivColors::Text::tertiary);
    hint_ = line(this, QivTypography::micro, QivColors::Text::tertiary);
    hint_->setTextFormat(Qt::PlainText);
    for (QLabel* label : {code_, subject_, step_, hint_}) stack->addWidget(label);
    stack->addStretch(1);
    follow();
    connect(&state_, &ShellState::changed, this, &PagePlaceholderCard::follow);
}

QString PagePlaceholderCard::layoutHint(double windowWidth, bool sidebarCollapsed) {
    const double width = SidebarLayoutPolicy::contentWidth(windowWidth, sidebarCollapsed);
    const bool stacks = SidebarLayoutPolicy::stacksTwoColumnPages(windowWidth, sidebarCollapsed);
    return ShellStrings::placeholderContentWidth() + QString::number(static_cast<long long>(std::trunc(width))) +
           QStringLiteral(" pt · ") +
           (stacks ? ShellStrings::placeholderColumnsStacked() : ShellStrings::placeholderColumnsSideBySide());
}

void PagePlaceholderCard::follow() {
    if (const std::optional<DesignFrame> frame = state_.currentFrame()) {
        code_->setText(QString::fromLatin1(toWire(*frame)));
        subject_->setText(subject(*frame));
        step_->setText(ShellStrings::placeholderStep().arg(implementationStep(*frame), nodeId(*frame)));
    } else {
        code_->setText(title(state_.state().selection));
        subject_->setText(ShellStrings::placeholderLibrarySubject());
        step_->setText(ShellStrings::placeholderLibraryStep());
    }
    hint_->setText(layoutHint(state_.state().windowWidth, state_.isSidebarCollapsed()));
    setAccessibleName(lines().join(QLatin1Char(' ')));
}

QStringList PagePlaceholderCard::lines() const {
    return {code_->text(), subject_->text(), step_->text(), hint_->text()};
}

QRectF PagePlaceholderCard::cardRect() const {
    return QRectF(rect()).adjusted(ShellMetrics::contentInsetHorizontal, ShellMetrics::contentInsetTop,
                                   -ShellMetrics::contentInsetHorizontal, -ShellMetrics::contentInsetBottom);
}

void PagePlaceholderCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(cardRect(), ShellMetrics::pageCardRadius, ShellMetrics::pageCardRadius);
    QivShadowPainter::paint(painter, card, QivShadows::card());
    painter.fillPath(card, QivColors::Background::card.color());
}

}  // namespace qiv
