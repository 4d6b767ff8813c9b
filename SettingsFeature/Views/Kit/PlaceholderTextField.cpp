#include "SettingsFeature/Views/Kit/PlaceholderTextField.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/TextCompositionObserver.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedLayout>

namespace qiv {

PlaceholderTextField::PlaceholderTextField(const QString& placeholder, const QivTextStyle& style,
                                           std::function<void(const QString&)> onEdited, QWidget* parent)
    : QWidget(parent), onEdited_(std::move(onEdited)) {
    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackAll);
    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    qivTextStyle(*field_, style);
    qivForeground(*field_, QivColors::Text::primary);
    placeholder_ = new QLabel(placeholder, this);
    placeholder_->setTextFormat(Qt::PlainText);
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    qivTextStyle(*placeholder_, style);
    qivForeground(*placeholder_, QivColors::Text::tertiary);
    placeholder_->setMinimumWidth(0);
    placeholder_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    placeholder_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The field's own margin, so the placeholder starts where the caret does.
    placeholder_->setContentsMargins(2, 0, 0, 0);
    stack->addWidget(field_);
    stack->addWidget(placeholder_);
    placeholder_->raise();
    setAccessibleName(placeholder);
    setFocusProxy(field_);
    observer_ = new TextCompositionObserver(
        *field_,
        {[this] { return composing_; },
         [this](bool composing) {
             composing_ = composing;
             follow();
         }},
        this);
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        follow();
        const auto onEdited = onEdited_;
        if (onEdited) onEdited(text);
    });
    connect(field_, &QLineEdit::textChanged, this, &PlaceholderTextField::follow);
    follow();
}

QString PlaceholderTextField::text() const {
    return field_->text();
}

void PlaceholderTextField::setText(const QString& text) {
    if (field_->text() != text) field_->setText(text);
}

bool PlaceholderTextField::showsPlaceholder() const {
    return field_->text().isEmpty() && !composing_;
}

void PlaceholderTextField::follow() {
    placeholder_->setVisible(showsPlaceholder());
}

}  // namespace qiv
