#include "AccountFeature/Views/Kit/AccountTextField.h"

#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <cmath>

namespace qiv {

// The rounded box the line edit and its accessory sit in.
class AccountTextField::Box final : public QWidget {
public:
    explicit Box(AccountTextField& field) : QWidget(&field), field_(field) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = AccountMetrics::fieldRadius;
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(box, fillColour(field_.focused_).color());
        // Inside the edge.
        constexpr double line = 1;
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), radius - line / 2,
                               radius - line / 2);
        painter.setPen(QPen(borderColour(field_.error_.has_value(), field_.focused_).color(), line));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }

private:
    AccountTextField& field_;
};

AccountTextField::AccountTextField(QString placeholder, bool secure, QWidget* parent)
    : QWidget(parent),
      secure_(secure),
      box_(new Box(*this)),
      edit_(new QLineEdit(box_)),
      errorLabel_(new QLabel(this)),
      errorLine_(new QHBoxLayout) {
    box_->setFixedHeight(int(AccountMetrics::fieldHeight));
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    row->setSpacing(accessorySpacing);
    row->addWidget(edit_, 1);

    edit_->setFrame(false);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit_->setPlaceholderText(placeholder);
    edit_->setAccessibleName(placeholder);
    qivTextStyle(*edit_, QivTypography::body);
    QPalette colours = edit_->palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, QivColors::Text::primary.color());
    colours.setColor(QPalette::PlaceholderText, QivColors::Text::tertiary.color());
    edit_->setPalette(colours);
    // Under an ancestor's style sheet the palette's clear base is not honoured.
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onEdited) onEdited(text);
    });
    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        if (onSubmit) onSubmit();
    });

    errorLabel_->setWordWrap(true);
    errorLabel_->setTextFormat(Qt::PlainText);
    qivTextStyle(*errorLabel_, QivTypography::caption);
    qivForeground(*errorLabel_, QivColors::Text::danger);
    // An empty error still takes its line.
    errorLabel_->setMinimumHeight(int(std::ceil(QivTypography::caption.lineHeight)));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(boxSpacing);
    column->addWidget(box_);
    errorLine_->setContentsMargins(0, 0, 0, 0);
    errorLine_->setSpacing(accessorySpacing);
    errorLine_->addWidget(errorLabel_, 1);
    column->addLayout(errorLine_);
    setFocusProxy(edit_);
    follow();
}

void AccountTextField::setText(const QString& text) {
    if (edit_->text() != text) edit_->setText(text);
}

QString AccountTextField::text() const {
    return edit_->text();
}

void AccountTextField::setError(const std::optional<QString>& error) {
    if (error_ == error) return;
    error_ = error;
    follow();
}

void AccountTextField::setRevealed(bool revealed) {
    if (revealed_ == revealed) return;
    revealed_ = revealed;
    follow();
}

void AccountTextField::setInputDisabled(bool disabled) {
    edit_->setEnabled(!disabled);
}

void AccountTextField::setTrailing(QWidget* accessory) {
    if (trailing_ == accessory) return;
    delete trailing_;
    trailing_ = accessory;
    if (accessory) static_cast<QHBoxLayout*>(box_->layout())->addWidget(accessory, 0, Qt::AlignVCenter);
}

void AccountTextField::setKeepsErrorLine(bool keeps) {
    // The kept line as high as a line of error text.
    errorLabel_->ensurePolished();
    const QString shown = errorLabel_->text();
    errorLabel_->setText(QStringLiteral("当"));
    errorLabel_->setMinimumHeight(std::max(errorLabel_->minimumHeight(), errorLabel_->heightForWidth(200)));
    errorLabel_->setText(shown);
    QSizePolicy policy = errorLabel_->sizePolicy();
    policy.setRetainSizeWhenHidden(keeps);
    errorLabel_->setSizePolicy(policy);
}

void AccountTextField::setErrorAccessory(QWidget* accessory) {
    accessory->setParent(this);
    QSizePolicy policy = accessory->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    accessory->setSizePolicy(policy);
    errorLine_->addWidget(accessory, 0, Qt::AlignRight | Qt::AlignVCenter);
}

QRect AccountTextField::boxRect() const {
    return box_->geometry();
}

QivColorToken AccountTextField::borderColour(bool hasError, bool focused) {
    if (hasError) return QivColors::Text::danger;
    return focused ? QivColors::Border::focus : QivColors::Border::default_;
}

QivColorToken AccountTextField::fillColour(bool focused) {
    return focused ? QivColors::Background::card : QivColors::Background::page;
}

void AccountTextField::follow() {
    edit_->setEchoMode(secure_ && !revealed_ ? QLineEdit::Password : QLineEdit::Normal);
    // The echo mode sets the hints; a revealed secret stays out of the input
    // method's memory and predictions all the same.
    if (secure_) edit_->setInputMethodHints(edit_->inputMethodHints() | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    errorLabel_->setText(error_.value_or(QString()));
    errorLabel_->setVisible(error_.has_value());
    box_->update();
}

bool AccountTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool focused = event->type() == QEvent::FocusIn;
        if (focused_ != focused) {
            focused_ = focused;
            box_->update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qiv
