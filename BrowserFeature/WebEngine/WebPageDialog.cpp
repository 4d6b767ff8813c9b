#include "BrowserFeature/WebEngine/WebPageDialog.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
#include "DesignKit/Views/QivModalLayer.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <algorithm>

namespace qiv {

namespace {

constexpr int pageDialogWidth = 440;
constexpr int pageDialogMargin = 16;
constexpr int pageDialogPadding = 20;
// The page under the box is dimmed (black at this alpha): it waits for the answer.
constexpr int pageDialogScrimAlpha = 96;

// The window of ours that has the keyboard: a menu or tooltip over a window
// stands for that window.
QWindow* windowInUse() {
    QWindow* inUse = QGuiApplication::focusWindow();
    while (inUse && (inUse->type() == Qt::Popup || inUse->type() == Qt::ToolTip) && inUse->transientParent())
        inUse = inUse->transientParent();
    return inUse;
}

// The window of ours that had the keyboard last: while the user is in
// another program, the one they come back to.
QPointer<QWindow>& lastWindowInUse() {
    static QPointer<QWindow> window;
    return window;
}

}  // namespace

void WebPageDialog::followWindowsInUse() {
    // Goes with the application object.
    static QPointer<QObject> follower;
    if (follower || !qGuiApp) return;
    follower = new QObject(qGuiApp);
    const auto note = [] {
        if (QWindow* inUse = windowInUse()) lastWindowInUse() = inUse;
    };
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, follower, note);
    note();
}

QString WebPageDialog::shownText(const QString& text, const TextBound& bound) {
    return boundedText(text, bound, QStringLiteral("…"));
}

bool WebPageDialog::canWaitOver(const QWidget* view) {
    followWindowsInUse();
    if (!view || !view->isVisible()) return false;
    const QWidget* window = view->window();
    if (!window->isVisible() || window->isMinimized() || !window->windowHandle()) return false;
    // A window the user has left for another program may hold the box: the
    // engine's call waits in it while the user is away, and every page of
    // every window stands still meanwhile (the engine asks for the answer
    // synchronously); any other window would hold them unseen.
    // Before any window of ours has had the keyboard (the program came up
    // behind another), the one the page is shown in is where the user will
    // first look.
    const QWindow* inUse = windowInUse();
    if (!inUse) inUse = lastWindowInUse().data();
    return !inUse || inUse == window->windowHandle();
}

WebPageDialog::WebPageDialog(Kind kind, const QString& title, const QString& message, const QString& fieldText,
                             QWidget* view)
    : QWidget(view), kind_(kind), card_(new QFrame(this)) {
    setAttribute(Qt::WA_NoMousePropagation);
    // Waits for the user's answer: nothing comes up over it.
    QivModalLayer::mark(*this);
    setFocusPolicy(Qt::NoFocus);
    auto* frame = static_cast<QFrame*>(card_);
    frame->setObjectName(QStringLiteral("webPageDialogCard"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Window);

    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(pageDialogPadding, pageDialogPadding, pageDialogPadding, pageDialogPadding);
    column->setSpacing(12);
    title_ = new QLabel(card_);
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setText(title);
    QFont heading = title_->font();
    heading.setBold(true);
    title_->setFont(heading);
    column->addWidget(title_);

    // Plain text, selectable with the mouse. A word-wrapped QLabel shaped its
    // whole text again at every size query and paint: a message of emoji
    // kept the window from its first frame for seconds.
    message_ = new QivBreakingLabel(shownText(message));
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A long text scrolls inside the box rather than pushing its buttons away.
    auto* scroll = new QScrollArea(card_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(message_);
    scroll->setBackgroundRole(QPalette::Window);
    message_->setBackgroundRole(QPalette::Window);
    column->addWidget(scroll, 1);

    if (kind_ == Kind::Prompt) {
        field_ = new QLineEdit(card_);
        fieldDefault_ = fieldText;
        field_->setText(shownText(fieldText, fieldBound));
        column->addWidget(field_);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    if (kind_ != Kind::Alert) {
        cancel_ = new QPushButton(BrowserStrings::cancel(), card_);
        connect(cancel_, &QPushButton::clicked, this, [this] { answer(false, true); });
        buttons->addWidget(cancel_);
    }
    accept_ = new QPushButton(BrowserStrings::confirm(), card_);
    accept_->setDefault(true);
    connect(accept_, &QPushButton::clicked, this, [this] { answer(true, true); });
    buttons->addWidget(accept_);
    column->addLayout(buttons);

    view->installEventFilter(this);
}

void WebPageDialog::open() {
    place();
    show();
    raise();
    takeKeyboard();
    // The engine's render widget takes the keyboard back when the page is
    // clicked or focused by the browser: the box keeps it while it shows.
    if (QWidget* proxy = parentWidget()->focusProxy()) proxy->installEventFilter(this);
    // The engine stands still while the box waits: it waits only while the
    // user can answer it.
    window()->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &WebPageDialog::answerIfOutOfReach);
    answerIfOutOfReach();
}

void WebPageDialog::answerIfOutOfReach() {
    if (!canWaitOver(parentWidget())) answer(false, false);
}

void WebPageDialog::dismiss() {
    answer(false, false);
}

void WebPageDialog::answer(bool accepted, bool byUser) {
    if (answered_) return;
    answered_ = true;
    QString text;
    if (accepted && field_) text = field_->isModified() ? field_->text() : fieldDefault_;
    // The page takes the keyboard back from a box the user answered.
    if (byUser && QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget())) parentWidget()->setFocus();
    Q_EMIT answered(accepted, text);
}

void WebPageDialog::place() {
    QWidget* view = parentWidget();
    setGeometry(view->rect());
    const int width = std::max(0, std::min(pageDialogWidth, view->width() - 2 * pageDialogMargin));
    const int maxHeight = std::max(0, view->height() - 2 * pageDialogMargin);
    const int height = std::min(
        card_->layout()->hasHeightForWidth() ? card_->layout()->totalHeightForWidth(width) : card_->sizeHint().height(),
        maxHeight);
    const int top = std::min(view->height() / 5, view->height() - height - pageDialogMargin);
    card_->setGeometry((view->width() - width) / 2, std::max(pageDialogMargin, top), width, height);
}

void WebPageDialog::takeKeyboard() {
    if (answered_ || !isVisible()) return;
    if (field_) {
        field_->setFocus(Qt::OtherFocusReason);
        field_->selectAll();
    } else {
        accept_->setFocus(Qt::OtherFocusReason);
    }
}

bool WebPageDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && event->type() == QEvent::WindowStateChange) {
        answerIfOutOfReach();
    } else if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    } else if (watched == parentWidget()->focusProxy() && event->type() == QEvent::FocusIn) {
        takeKeyboard();
    }
    return QWidget::eventFilter(watched, event);
}

void WebPageDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // An alert has one answer.
            answer(kind_ == Kind::Alert, true);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter: answer(cancel_ == nullptr || !cancel_->hasFocus(), true); return;
        default: QWidget::keyPressEvent(event);
    }
}

void WebPageDialog::mousePressEvent(QMouseEvent* event) {
    // A click on the dimmed page does not reach it.
    takeKeyboard();
    event->accept();
}

void WebPageDialog::hideEvent(QHideEvent* event) {
    // A tab switch, a closed or minimised window or a view taken out of its
    // window: no one sees the box.
    answer(false, false);
    QWidget::hideEvent(event);
}

void WebPageDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, pageDialogScrimAlpha));
}

}  // namespace qiv
