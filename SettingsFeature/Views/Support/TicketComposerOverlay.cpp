#include "SettingsFeature/Views/Support/TicketComposerOverlay.h"

#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Unicode.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "SettingsFeature/Support/TicketComposerModel.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"
#include "SettingsFeature/Views/Kit/SettingsTextField.h"

#include <QtGui/QInputMethodEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextCursor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace qiv {

namespace {

// Where the editor's first character starts inside it, so the placeholder lies
// exactly where the caret does.
constexpr int ticketComposerTextLead = 5;
constexpr int ticketComposerPlaceholderLeft = TicketDescriptionEditor::inset + ticketComposerTextLead;
constexpr int ticketComposerPlaceholderTop = TicketDescriptionEditor::inset;

// The editor with room at the sides of its text, as a text view keeps it.
class TicketComposerTextEdit : public QPlainTextEdit {
public:
    explicit TicketComposerTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
        setViewportMargins(ticketComposerTextLead, 0, ticketComposerTextLead, 0);
    }
};

void ticketComposerSubmit(TicketComposerModel* model) {
    QPointer<TicketComposerModel> held(model);
    // Bound to the model, not the overlay: the outcome shows through the model.
    spawn(
        [held]() -> QCoro::Task<void> {
            if (held) co_await held->submit();
        },
        model);
}

QLabel* ticketComposerCounter() {
    QLabel* counter = makeSettingsLabel(QString(), QivTypography::micro, QivColors::Text::tertiary);
    counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return counter;
}

}  // namespace

TicketDescriptionEditor::TicketDescriptionEditor(const QString& placeholder,
                                                 std::function<void(const QString&)> onEdited, QWidget* parent)
    : QWidget(parent), onEdited_(std::move(onEdited)) {
    setFixedHeight(boxHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(inset, inset, inset, inset);
    editor_ = new TicketComposerTextEdit(this);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setAttribute(Qt::WA_MacShowFocusRect, false);
    editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    editor_->viewport()->setAutoFillBackground(false);
    editor_->document()->setDocumentMargin(0);
    QFont font = QivTypography::body.font();
    font.setPixelSize(14);
    editor_->setFont(font);
    qivForeground(*editor_, QivColors::Text::primary);
    editor_->setTabChangesFocus(true);
    editor_->setAccessibleName(SettingsStrings::ticketTextLabel());
    stack->addWidget(editor_);

    placeholder_ = new QLabel(placeholder, this);
    placeholder_->setTextFormat(Qt::PlainText);
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    qivTextStyle(*placeholder_, QivTypography::body);
    qivForeground(*placeholder_, QivColors::Text::tertiary);
    placeholder_->move(ticketComposerPlaceholderLeft, ticketComposerPlaceholderTop);
    placeholder_->adjustSize();
    placeholder_->raise();

    setFocusProxy(editor_);
    editor_->installEventFilter(this);
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        follow();
        if (applying_) return;
        const auto onEdited = onEdited_;
        if (onEdited) onEdited(editor_->toPlainText());
    });
    follow();
}

QString TicketDescriptionEditor::text() const {
    return editor_->toPlainText();
}

void TicketDescriptionEditor::setText(const QString& text) {
    if (editor_->toPlainText() == text) return;
    // A cut to the bound lands here in the middle of typing: the caret stays
    // where the typing left it, or at the end when that is gone.
    const int caret = editor_->textCursor().position();
    const int vertical = editor_->verticalScrollBar()->value();
    applying_ = true;
    editor_->setPlainText(text);
    applying_ = false;
    QTextCursor cursor = editor_->textCursor();
    cursor.setPosition(std::min(caret, int(editor_->document()->characterCount()) - 1));
    editor_->setTextCursor(cursor);
    editor_->verticalScrollBar()->setValue(vertical);
    editor_->ensureCursorVisible();
}

bool TicketDescriptionEditor::showsPlaceholder() const {
    return editor_->document()->isEmpty() && !composing_;
}

void TicketDescriptionEditor::follow() {
    placeholder_->setVisible(showsPlaceholder());
}

void TicketDescriptionEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(box, QivColors::Background::page.color());
}

bool TicketDescriptionEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_) {
        if (event->type() == QEvent::InputMethod) {
            composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
            follow();
        } else if (event->type() == QEvent::FocusOut) {
            composing_ = false;
            follow();
        }
    }
    return QWidget::eventFilter(watched, event);
}

TicketComposerOverlay::TicketComposerOverlay(TicketComposerModel& model, QWidget& host)
    : QObject(&host), model_(model), host_(host) {
    connect(&model_, &TicketComposerModel::changed, this, &TicketComposerOverlay::follow);
    follow();
}

TicketComposerOverlay::~TicketComposerOverlay() {
    disconnect(&model_, nullptr, this, nullptr);
    delete dialog_.data();
}

QString TicketComposerOverlay::counterText(const QString& value, std::size_t bound) {
    return QStringLiteral("%1/%2").arg(unicode::scalarCount(value.toStdString())).arg(bound);
}

void TicketComposerOverlay::follow() {
    const std::optional<TicketComposerModel::Draft>& composer = model_.draft();
    if (dialog_ && (!composer || composer->appending() != appending_)) {
        dialog_->leave();
        dialog_ = nullptr;
        // Hiding the dialog hands the focus to the window's next field, which
        // may be far outside the page; it goes back where it came from.
        if (!composer) returnFocus();
    }
    if (!composer) return;
    if (!dialog_) build(composer->appending());
    if (titleField_) {
        QLineEdit* line = titleField_->input()->field();
        const int caret = line->cursorPosition();
        const bool changes = line->text() != composer->title;
        titleField_->input()->setText(composer->title);
        if (changes) line->setCursorPosition(std::min(caret, int(composer->title.size())));
        titleCounter_->setText(counterText(composer->title, TicketComposerModel::titleMaxLength));
    }
    description_->setText(composer->text);
    textCounter_->setText(counterText(composer->text, TicketComposerModel::textMaxLength));
    error_->setText(composer->error.value_or(QString()));
    error_->setVisible(composer->error.has_value());
    actions_->confirmButton()->setText(composer->submitting ? SettingsStrings::ticketSubmitting()
                                                            : SettingsStrings::ticketSubmit());
    actions_->setConfirmEnabled(!composer->submitting);
}

void TicketComposerOverlay::returnFocus() {
    if (!focusWasInside_) return;
    focusWasInside_ = false;
    // The control that opened the dialog, or the page when a rebuild took it away.
    QWidget* target = focusBefore_ && focusBefore_->isVisible() && focusBefore_->isEnabled() ? focusBefore_.data()
                                                                                                : &host_;
    focusBefore_ = nullptr;
    target->setFocus(Qt::OtherFocusReason);
}

void TicketComposerOverlay::build(bool appending) {
    appending_ = appending;
    QWidget* focused = QApplication::focusWidget();
    focusWasInside_ = focused && (focused == &host_ || host_.isAncestorOf(focused));
    focusBefore_ = focusWasInside_ ? focused : nullptr;
    TicketComposerModel* model = &model_;
    header_ = new ModalHeader(appending ? SettingsStrings::ticketDialogAppend() : SettingsStrings::ticketDialogNew(),
                              std::nullopt);
    auto* form = new QWidget;
    auto* stack = new QVBoxLayout(form);
    stack->setContentsMargins(0, formTop, 0, 0);
    stack->setSpacing(formSpacing);
    titleField_ = nullptr;
    titleCounter_ = nullptr;
    if (!appending) {
        // Return in the title does nothing: the form is sent with its button.
        titleField_ = new SettingsTextField(SettingsStrings::ticketTitleLabel(), [this, model](const QString& title) {
            model->update(title, std::nullopt);
            // The model keeps its bound: a clipped text equal to the held one is no change, and the field shows it.
            follow();
        });
        titleField_->setObjectName(QStringLiteral("ticketComposerTitle"));
        stack->addWidget(titleField_);
        titleCounter_ = ticketComposerCounter();
        titleCounter_->setObjectName(QStringLiteral("ticketComposerTitleCounter"));
        stack->addWidget(titleCounter_);
    }
    description_ = new TicketDescriptionEditor(SettingsStrings::ticketTextLabel(), [this, model](const QString& text) {
        model->update(std::nullopt, text);
        follow();
    });
    description_->setObjectName(QStringLiteral("ticketComposerText"));
    stack->addWidget(description_);
    textCounter_ = ticketComposerCounter();
    textCounter_->setObjectName(QStringLiteral("ticketComposerTextCounter"));
    stack->addWidget(textCounter_);
    error_ = makeSettingsLabel(QString(), QivTypography::caption, QivColors::Text::danger, nullptr, true);
    error_->setObjectName(QStringLiteral("ticketComposerError"));
    stack->addWidget(error_);
    actions_ = new ModalActions(
        SettingsStrings::cancel(), SettingsStrings::ticketSubmit(), true, [model] { model->cancel(); },
        [model] { ticketComposerSubmit(model); });
    dialog_ = new SettingsModal(SettingsMetrics::modalWidth, {header_, form, actions_}, &host_);
    dialog_->setObjectName(QStringLiteral("ticketComposerDialog"));
    dialog_->show();
    dialog_->raise();
    if (titleField_)
        titleField_->setFocus();
    else
        description_->setFocus();
}

}  // namespace qiv
