#include "SettingsFeature/Views/Support/SupportChatPanel.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Painting/QivUnevenRoundedRectangle.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBreakingLabel.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "SettingsFeature/Support/SupportChatModel.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/Kit/PlaceholderTextField.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"

#include <QtCore/QPropertyAnimation>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace qiv {

namespace {

using ChatMessage = SupportChatModel::Message;

constexpr int supportChatPanelBubblePadding = 12;
constexpr double supportChatPanelBubbleRadius = 14;
constexpr double supportChatPanelUserTailRadius = 4;
constexpr int supportChatPanelAvatar = 36;
constexpr int supportChatPanelFieldHeight = 40;
constexpr int supportChatPanelFieldPadding = 14;
constexpr int supportChatPanelMarkSpacing = 6;
constexpr int supportChatPanelNoteTop = 4;
constexpr int supportChatPanelGateHeight = 27;
constexpr int supportChatPanelGateRadius = 12;

void supportChatPanelDrawSymbol(QPainter& painter, QStringView name, QivColorToken tint, int size, const QRectF& box,
                                qreal ratio) {
    const QSize glyph(size, size);
    const QPixmap symbol = QivSymbol::pixmap(name, tint, glyph, ratio);
    painter.drawPixmap(QRectF(box.center() - QPointF(size / 2.0, size / 2.0), QSizeF(glyph)), symbol,
                       QRectF(symbol.rect()));
}

// A rounded box behind its content: the card colour (radius 14) or, for the
// user's own questions, the brand gradient with the small corner at the
// bottom trailing edge.
class SupportChatPanelBubble : public QWidget {
public:
    explicit SupportChatPanelBubble(bool gradient) : gradient_(gradient) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (gradient_) {
            const QivUnevenRoundedRectangle shape{{.topLeading = supportChatPanelBubbleRadius,
                                                   .topTrailing = supportChatPanelBubbleRadius,
                                                   .bottomTrailing = supportChatPanelUserTailRadius,
                                                   .bottomLeading = supportChatPanelBubbleRadius}};
            painter.fillPath(shape.path(QRectF(rect())), QBrush(QivGradients::primary().linearGradient()));
        } else {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), supportChatPanelBubbleRadius, supportChatPanelBubbleRadius);
            painter.fillPath(shape, QivColors::Background::card.color());
        }
    }

private:
    bool gradient_;
};

// A bubble holding one wrapped text.
SupportChatPanelBubble* supportChatPanelTextBubble(const QString& text, QivColorToken colour, bool gradient,
                                                   bool selectable, int maximumWidth) {
    auto* bubble = new SupportChatPanelBubble(gradient);
    auto* stack = new QVBoxLayout(bubble);
    stack->setContentsMargins(supportChatPanelBubblePadding, supportChatPanelBubblePadding,
                              supportChatPanelBubblePadding, supportChatPanelBubblePadding);
    // What people write breaks anywhere it must: a long address or a row of
    // one character wraps inside the bubble rather than being cut off.
    QLabel* label = selectable ? new QivBreakingLabel(text, bubble)
                               : makeSettingsLabel(text, QivTypography::caption, colour, bubble, true);
    if (selectable) {
        qivTextStyle(*label, QivTypography::caption);
        qivForeground(*label, colour);
    }
    label->setObjectName(QStringLiteral("chatBubbleText"));
    stack->addWidget(label);
    bubble->setFixedWidth(supportChatBubbleWidth(text, QivTypography::caption, maximumWidth));
    return bubble;
}

// The panel's header: the assistant's avatar, name and "在线", over a divider.
class SupportChatPanelHeader : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, height() - 1, width(), 1), QivColors::Border::divider.color());
    }
};

class SupportChatPanelAvatar : public QWidget {
public:
    SupportChatPanelAvatar() { setFixedSize(supportChatPanelAvatar, supportChatPanelAvatar); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(QivGradients::primary().linearGradient()));
        painter.drawEllipse(QRectF(rect()));
        supportChatPanelDrawSymbol(painter, u"bolt.fill", QivColors::Icon::onPrimary, 15, QRectF(rect()),
                                   devicePixelRatioF());
    }
};

// The input bar: a divider along its top edge.
class SupportChatPanelInputBar : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), 1), QivColors::Border::divider.color());
    }
};

// The field's capsule on the page colour.
class SupportChatPanelCapsule : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(shape, QivColors::Background::page.color());
    }
};

std::vector<std::string> supportChatPanelSuggestionKeys(const std::vector<OperationsContent>& suggestions) {
    std::vector<std::string> keys;
    for (const OperationsContent& suggestion : suggestions) keys.push_back(suggestion.id + suggestion.title);
    return keys;
}

}  // namespace

int supportChatBubbleWidth(const QString& text, const QivTextStyle& style, int maximumWidth) {
    const int inner = std::max(1, maximumWidth - 2 * supportChatPanelBubblePadding);
    const QRect bounds = QFontMetrics(style.font()).boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap, text);
    // One point more than measured, so the label does not wrap what fits.
    return std::min(maximumWidth, bounds.width() + 1 + 2 * supportChatPanelBubblePadding);
}

SupportChatFailureMark::SupportChatFailureMark(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(glyphSize, glyphSize);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(SettingsStrings::chatSendFailed());
}

void SupportChatFailureMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (isDown()) painter.setOpacity(0.6);
    supportChatPanelDrawSymbol(painter, u"exclamationmark.circle.fill", QivColors::Text::danger, glyphSize,
                               QRectF(rect()), devicePixelRatioF());
}

SupportChatSendButton::SupportChatSendButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(SettingsStrings::chatSend());
}

void SupportChatSendButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(QivGradients::primary().linearGradient()));
    painter.drawEllipse(QRectF(rect()));
    supportChatPanelDrawSymbol(painter, u"paperplane.fill", QivColors::Icon::onPrimary, 15, QRectF(rect()),
                               devicePixelRatioF());
}

SupportChatPanel::SupportChatPanel(SupportChatModel& model, std::vector<OperationsContent> suggestions, QWidget* parent)
    : QWidget(parent),
      model_(model),
      suggestions_(std::move(suggestions)),
      refresh_(*this, model_, {}, [this] { rebuildThread(); }) {
    setObjectName(QStringLiteral("supportChatPanel"));
    QivCardSurface::attach(*this, radius);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(makeHeader());
    thread_ = new QScrollArea;
    thread_->setObjectName(QStringLiteral("chatThread"));
    thread_->setFrameShape(QFrame::NoFrame);
    thread_->setWidgetResizable(true);
    thread_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    thread_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = thread_->viewport()->palette();
    palette.setColor(QPalette::Window, QivColors::Background::page.color());
    thread_->viewport()->setPalette(palette);
    thread_->viewport()->setAutoFillBackground(true);
    stack->addWidget(thread_, 1);
    stack->addWidget(makeInput());

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("chatThreadContent"));
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(threadPadding, threadPadding, threadPadding, threadPadding);
    rows->setSpacing(0);
    QLabel* today = makeSettingsLabel(SettingsStrings::chatToday(), QivTypography::micro, QivColors::Text::tertiary);
    today->setAlignment(Qt::AlignCenter);
    rows->addWidget(today);
    rows->addSpacing(rowSpacing);
    welcome_ = makeWelcome();
    rows->addWidget(welcome_);
    // Each row of the thread follows a gap as tall as the spacing.
    rowsGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    rows->addSpacerItem(rowsGap_);
    auto* threadRows = new QVBoxLayout;
    threadRows->setContentsMargins(0, 0, 0, 0);
    threadRows->setSpacing(rowSpacing);
    rows->addLayout(threadRows);
    rows_.setLayout(threadRows);
    rows->addSpacing(supportChatPanelNoteTop);
    QLabel* note =
        makeSettingsLabel(SettingsStrings::chatDisclaimer(), QivTypography::micro, QivColors::Text::tertiary);
    note->setObjectName(QStringLiteral("chatNote"));
    note->setAlignment(Qt::AlignCenter);
    rows->addWidget(note);
    rows->addStretch(1);
    thread_->setWidget(content);
    content->setAutoFillBackground(false);
    threadContent_ = content;
    shownSuggestions_ = supportChatPanelSuggestionKeys(suggestions_);

    connect(&model_, &SupportChatModel::changed, this, [this] {
        follow();
        refresh_.scheduleRebuild();
    });
    follow();
    refresh_.rebuild();
}

SupportChatPanel::~SupportChatPanel() {
    disconnect(&model_, nullptr, this, nullptr);
}

void SupportChatPanel::setSuggestions(std::vector<OperationsContent> suggestions) {
    const auto same = [](const OperationsContent& a, const OperationsContent& b) {
        return a.id == b.id && a.title == b.title && a.body == b.body;
    };
    if (std::equal(suggestions.begin(), suggestions.end(), suggestions_.begin(), suggestions_.end(), same)) return;
    suggestions_ = std::move(suggestions);
    refresh_.scheduleRebuild();
}

void SupportChatPanel::run(std::function<QCoro::Task<void>()> body) {
    refresh_.run(std::move(body));
}

QWidget* SupportChatPanel::makeHeader() {
    auto* header = new SupportChatPanelHeader;
    header->setObjectName(QStringLiteral("chatHeader"));
    header->setFixedHeight(headerHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 16, 1);
    row->setSpacing(10);
    row->addWidget(new SupportChatPanelAvatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addStretch(1);
    names->addWidget(
        makeSettingsLabel(SettingsStrings::chatName(), QivTypography::bodyMedium, QivColors::Text::primary));
    names->addWidget(makeSettingsLabel(SettingsStrings::chatOnline(), QivTypography::micro, QivColors::Text::success));
    names->addStretch(1);
    row->addLayout(names);
    row->addStretch(1);
    return header;
}

QWidget* SupportChatPanel::makeInput() {
    auto* bar = new SupportChatPanelInputBar;
    bar->setObjectName(QStringLiteral("chatInputBar"));
    bar->setFixedHeight(inputHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 1, 12, 0);
    row->setSpacing(8);
    auto* capsule = new SupportChatPanelCapsule;
    capsule->setFixedHeight(supportChatPanelFieldHeight);
    auto* inside = new QHBoxLayout(capsule);
    inside->setContentsMargins(supportChatPanelFieldPadding, 0, supportChatPanelFieldPadding, 0);
    QPointer<SupportChatModel> model(&model_);
    input_ = new PlaceholderTextField(SettingsStrings::chatPlaceholder(), QivTypography::caption,
                                      [model](const QString& text) {
                                          if (model) model->setInput(text);
                                      });
    input_->setObjectName(QStringLiteral("chatInput"));
    inside->addWidget(input_);
    // Return sends whatever the model makes of it; send() ignores what it cannot serve.
    connect(input_->field(), &QLineEdit::returnPressed, this, [this, model] {
        run([model]() -> QCoro::Task<void> {
            if (model) co_await model->send();
        });
    });
    row->addWidget(capsule, 1);
    send_ = new SupportChatSendButton;
    send_->setObjectName(QStringLiteral("chatSend"));
    connect(send_, &QAbstractButton::clicked, this, [this, model] {
        run([model]() -> QCoro::Task<void> {
            if (model) co_await model->send();
        });
    });
    row->addWidget(send_);
    return bar;
}

void SupportChatPanel::follow() {
    input_->setText(model_.input());
    send_->setEnabled(model_.canSend());
    send_->update();
}

void SupportChatPanel::rebuildNow() {
    refresh_.rebuildNow();
}

void SupportChatPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The questions' width follows the thread's.
    refresh_.scheduleRebuild();
}

int SupportChatPanel::questionRoom(bool failed) const {
    int room = thread_->viewport()->width() - 2 * threadPadding - userSpacerMinimum - supportChatPanelMarkSpacing;
    if (failed) room -= SupportChatFailureMark::glyphSize + supportChatPanelMarkSpacing;
    return std::max(room, 2 * supportChatPanelBubblePadding + 1);
}

std::vector<SupportChatPanel::RowKey> SupportChatPanel::wantedRows() const {
    std::vector<RowKey> wanted;
    for (const ChatMessage& message : model_.messages()) {
        // Only a question's bubble follows the thread's width.
        const int room =
            message.role == ChatMessage::Role::User ? questionRoom(message.state == ChatMessage::State::Failed) : 0;
        wanted.push_back(RowKey{RowKey::Kind::Message, message, room});
    }
    if (model_.sending()) wanted.push_back(RowKey{RowKey::Kind::Thinking, {}, 0});
    if (model_.needsConsent()) wanted.push_back(RowKey{RowKey::Kind::ConsentGate, {}, 0});
    return wanted;
}

QString SupportChatPanel::RowKey::id() const {
    switch (kind) {
        case Kind::Message: return QStringLiteral("message:") + message.id.toString(QUuid::WithoutBraces);
        case Kind::Thinking: return QStringLiteral("thinking");
        case Kind::ConsentGate: return QStringLiteral("consentGate");
    }
    return {};
}

// A row of the thread, and the look it was made for.
class SupportChatPanel::ThreadRow final : public QWidget {
public:
    explicit ThreadRow(RowKey key) : shown(std::move(key)) {}

    const RowKey shown;
};

SupportChatPanel::ThreadRow* SupportChatPanel::makeRow(const RowKey& key) {
    auto* row = new ThreadRow(key);
    switch (key.kind) {
        case RowKey::Kind::Message: fillBubble(row, key.message, key.room); break;
        case RowKey::Kind::Thinking: fillThinking(row); break;
        case RowKey::Kind::ConsentGate: fillConsentGate(row); break;
    }
    return row;
}

void SupportChatPanel::rebuildThread() {
    if (!threadContent_) return;
    if (auto suggestions = supportChatPanelSuggestionKeys(suggestions_); shownSuggestions_ != suggestions) {
        QWidget* welcome = makeWelcome();
        delete threadContent_->layout()->replaceWidget(welcome_, welcome);
        welcome->show();
        delete welcome_;
        welcome_ = welcome;
        shownSuggestions_ = std::move(suggestions);
    }
    // A row whose message (or, for a question, whose room) is unchanged keeps
    // its widget; a changed one is made anew.
    const auto& rows = rows_.sync(
        wantedRows(), [](const RowKey& key) { return key.id(); }, [this](const RowKey& key) { return makeRow(key); },
        [](ThreadRow& row, const RowKey& key) { return row.shown == key; });
    rowsGap_->changeSize(0, rows.empty() ? 0 : rowSpacing, QSizePolicy::Minimum, QSizePolicy::Fixed);
    threadContent_->layout()->invalidate();
    const std::size_t count = model_.messages().size();
    if (count != shownMessages_) {
        shownMessages_ = count;
        scrollToBottom();
    }
}

int SupportChatPanel::bottomOffset() const {
    // The note at the bottom aligned with the thread's bottom edge.
    const QScrollBar* bar = thread_->verticalScrollBar();
    auto* note = threadContent_ ? threadContent_->findChild<QWidget*>(QStringLiteral("chatNote")) : nullptr;
    if (!note) return bar->maximum();
    const int noteBottom = note->geometry().bottom() + 1;
    return std::clamp(noteBottom - thread_->viewport()->height(), bar->minimum(), bar->maximum());
}

void SupportChatPanel::scrollToBottom() {
    if (threadContent_) {
        threadContent_->layout()->activate();
        threadContent_->adjustSize();
    }
    QScrollBar* bar = thread_->verticalScrollBar();
    if (scroll_) scroll_->stop();
    delete scroll_.data();
    scroll_ = new QPropertyAnimation(bar, "value", this);
    scroll_->setDuration(scrollDuration);
    scroll_->setEasingCurve(QEasingCurve::InOutQuad);
    scroll_->setStartValue(bar->value());
    scroll_->setEndValue(bottomOffset());
    scroll_->start(QAbstractAnimation::DeleteWhenStopped);
    // The end moves with the scroll area's own layout of the new content.
    connect(bar, &QScrollBar::rangeChanged, scroll_, [this] {
        if (scroll_) scroll_->setEndValue(bottomOffset());
    });
}

QWidget* SupportChatPanel::makeWelcome() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("chatWelcome"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    const QString text =
        SettingsStrings::chatWelcome() + (suggestions_.empty() ? QString() : SettingsStrings::chatSuggestions());
    auto* card = new SupportChatPanelBubble(false);
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(supportChatPanelBubblePadding, supportChatPanelBubblePadding,
                              supportChatPanelBubblePadding, supportChatPanelBubblePadding);
    stack->setSpacing(8);
    QLabel* label = makeSettingsLabel(text, QivTypography::caption, QivColors::Text::primary, card, true);
    label->setObjectName(QStringLiteral("chatWelcomeText"));
    stack->addWidget(label);
    int width = supportChatBubbleWidth(text, QivTypography::caption, bubbleMaximumWidth);
    QPointer<SupportChatModel> model(&model_);
    for (const OperationsContent& suggestion : suggestions_) {
        auto* link = new SettingsButton(QStringLiteral("· ") + SupportChatModel::shownQuestion(suggestion),
                                        SettingsButtonStyle::link(QivColors::Text::brand, QivTypography::labelMedium));
        link->setObjectName(QStringLiteral("chatSuggestion-") + QString::fromStdString(suggestion.id));
        link->setMaximumWidth(bubbleMaximumWidth - 2 * supportChatPanelBubblePadding);
        width =
            std::max(width, std::min(bubbleMaximumWidth, link->sizeHint().width() + 2 * supportChatPanelBubblePadding));
        connect(link, &QAbstractButton::clicked, this, [model, suggestion] {
            if (model) model->showSuggestion(suggestion);
        });
        stack->addWidget(link, 0, Qt::AlignLeft);
    }
    card->setFixedWidth(width);
    line->addWidget(card);
    line->addStretch(1);
    return row;
}

void SupportChatPanel::fillBubble(QWidget* row, const ChatMessage& message, int room) {
    row->setObjectName(QStringLiteral("chatMessage"));
    row->setProperty("messageId", message.id);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(supportChatPanelMarkSpacing);
    if (message.role == ChatMessage::Role::Bot) {
        const QivColorToken colour = message.isFailureNotice ? QivColors::Text::secondary : QivColors::Text::primary;
        auto* bubble = supportChatPanelTextBubble(message.text, colour, false, true, bubbleMaximumWidth);
        bubble->setObjectName(QStringLiteral("chatBubble"));
        line->addWidget(bubble);
        line->addStretch(1);
        return;
    }
    const bool failed = message.state == ChatMessage::State::Failed;
    line->addStretch(1);
    line->addSpacing(userSpacerMinimum - supportChatPanelMarkSpacing);
    if (failed) {
        auto* mark = new SupportChatFailureMark;
        mark->setObjectName(QStringLiteral("chatFailureMark"));
        const QUuid id = message.id;
        connect(mark, &QAbstractButton::clicked, this, [this, mark, id] {
            QMenu* menu = makeFailureMenu(id);
            menu->popup(mark->mapToGlobal(QPoint(0, mark->height())));
        });
        line->addWidget(mark);
    }
    auto* bubble = supportChatPanelTextBubble(message.text, QivColors::Text::onPrimary, true, true, room);
    bubble->setObjectName(QStringLiteral("chatBubble"));
    if (message.state == ChatMessage::State::Sending) {
        auto* fade = new QGraphicsOpacityEffect(bubble);
        fade->setOpacity(0.7);
        bubble->setGraphicsEffect(fade);
    }
    line->addWidget(bubble);
}

QMenu* SupportChatPanel::makeFailureMenu(const QUuid& id) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("chatFailureMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<SupportChatModel> model(&model_);
    QAction* resend = menu->addAction(SettingsStrings::chatResend(), this, [this, model, id] {
        run([model, id]() -> QCoro::Task<void> {
            if (model) co_await model->resend(id);
        });
    });
    resend->setObjectName(QStringLiteral("chatResend"));
    QAction* remove = menu->addAction(SettingsStrings::chatDelete(), this, [model, id] {
        if (model) model->remove(id);
    });
    remove->setObjectName(QStringLiteral("chatDelete"));
    // The destructive item, in the danger colour where the style allows it.
    remove->setProperty("destructive", true);
    return menu;
}

void SupportChatPanel::fillThinking(QWidget* row) {
    row->setObjectName(QStringLiteral("chatThinking"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(supportChatPanelTextBubble(SettingsStrings::chatThinking(), QivColors::Text::tertiary, false, false,
                                               bubbleMaximumWidth));
    line->addStretch(1);
}

void SupportChatPanel::fillConsentGate(QWidget* row) {
    row->setObjectName(QStringLiteral("chatConsentGate"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(
        makeSettingsLabel(SettingsStrings::chatConsentNeeded(), QivTypography::micro, QivColors::Text::tertiary));
    auto* enable =
        new SettingsButton(SettingsStrings::chatEnable(),
                           SettingsButtonStyle::tint(supportChatPanelGateHeight, supportChatPanelGateRadius));
    enable->setObjectName(QStringLiteral("chatEnable"));
    QPointer<SupportChatModel> model(&model_);
    connect(enable, &QAbstractButton::clicked, this, [this, model] {
        run([model]() -> QCoro::Task<void> {
            if (model) co_await model->enable();
        });
    });
    line->addWidget(enable);
    line->addStretch(1);
}

}  // namespace qiv
