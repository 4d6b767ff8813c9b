#include "ShellFeature/Views/TitleBar/GlobalSearchField.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/KeyCap.h"
#include "DesignKit/Views/TextCompositionObserver.h"
#include "ShellFeature/Commands/ShellCommand.h"
#include "ShellFeature/Presenter/ShellMetrics.h"
#include "ShellFeature/State/ShellState.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace qiv {

namespace {
constexpr int iconBox = 16;
constexpr int iconPixels = 13;
constexpr int globalSearchFieldSpacing = 8;
}  // namespace

GlobalSearchField::GlobalSearchField(ShellState& state, QWidget* parent)
    : QWidget(parent), state_(state), focusRequest_(state.state().searchFocusRequest) {
    setFixedSize(sizeHint());
    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setAccessibleName(placeholder);
    qivTextStyle(*field_, QivTypography::caption);
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Text, QivColors::Text::primary.color());
    palette.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(palette);
    field_->installEventFilter(this);
    placeholder_ = new QLabel(placeholder, this);
    qivTextStyle(*placeholder_, QivTypography::caption);
    qivForeground(*placeholder_, QivColors::Text::tertiary);
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder_->setAccessibleName(QString());
    // The focus-search command's own shortcut, as this desktop writes it.
    keyCap_ = new KeyCap(shortcut(ShellCommand::FocusSearch)->label(), this);
    observer_ = new TextCompositionObserver(*field_,
                                            {[this] { return composing_; },
                                             [this](bool composing) {
                                                 composing_ = composing;
                                                 showPlaceholder();
                                             }},
                                            this);
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.setSearchText(text); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { state_.submitSearch(); });
    follow();
    connect(&state_, &ShellState::changed, this, &GlobalSearchField::follow);
}

QSize GlobalSearchField::sizeHint() const {
    return ShellMetrics::searchFieldSize.toSize();
}

void GlobalSearchField::follow() {
    if (field_->text() != state_.state().searchText) field_->setText(state_.state().searchText);
    showPlaceholder();
    if (state_.state().searchFocusRequest != focusRequest_) {
        focusRequest_ = state_.state().searchFocusRequest;
        field_->setFocus(Qt::OtherFocusReason);
        // As a browser's address keys do: what is typed next replaces the old text.
        field_->selectAll();
    }
}

void GlobalSearchField::showPlaceholder() {
    placeholder_->setVisible(state_.state().searchText.isEmpty() && !composing_);
}

void GlobalSearchField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize cap = keyCap_->sizeHint();
    const int capLeft = width() - int(ShellMetrics::keyCapTrailing) - cap.width();
    keyCap_->setGeometry(capLeft, (height() - cap.height()) / 2, cap.width(), cap.height());
    const int textLeft = int(ShellMetrics::searchTextLeading);
    const QRect text(textLeft, 0, capLeft - globalSearchFieldSpacing - textLeft, height());
    field_->setGeometry(text);
    placeholder_->setGeometry(text.adjusted(field_->textMargins().left() + 2, 0, 0, 0));
}

bool GlobalSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    return QWidget::eventFilter(watched, event);
}

void GlobalSearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, QivColors::Background::card.color());
    painter.setPen(QPen((field_->hasFocus() ? QivColors::Border::focus : QivColors::Border::default_).color(), 1));
    painter.drawPath(capsule);
    const QRectF icon(ShellMetrics::searchIconLeading + (iconBox - iconPixels) / 2.0, (height() - iconPixels) / 2.0,
                      iconPixels, iconPixels);
    painter.drawPixmap(icon, QivSymbol::pixmap(u"magnifyingglass", QivColors::Icon::tertiary,
                                               QSize(iconPixels, iconPixels), devicePixelRatioF()),
                       QRectF(0, 0, iconPixels * devicePixelRatioF(), iconPixels * devicePixelRatioF()));
}

}  // namespace qiv
