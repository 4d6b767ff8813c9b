#pragma once

#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Tokens/QivTextStyle.h"
#include "DesignKit/Views/QivKeyedWidgets.h"
#include "DomainKit/Operations/OperationsContent.h"
#include "SettingsFeature/Support/SupportChatModel.h"
#include "ShellFeature/Pages/ModelPageRefresh.h"

#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QPropertyAnimation;
class QScrollArea;
class QSpacerItem;

namespace qiv {

class PlaceholderTextField;

// The width of a chat bubble: its text's width when wrapped at most
// `maximumWidth` less the 12 of padding on each side, plus that padding.
int supportChatBubbleWidth(const QString& text, const QivTextStyle& style, int maximumWidth);

// The failure mark beside a question whose request failed: the danger-coloured
// exclamation mark; a click opens its menu (resend, delete).
class SupportChatFailureMark : public QAbstractButton {
    Q_OBJECT

public:
    explicit SupportChatFailureMark(QWidget* parent = nullptr);

    static constexpr int glyphSize = 15;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The send control: the paper plane on the brand gradient in a 40-point
// circle, at half opacity while disabled.
class SupportChatSendButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SupportChatSendButton(QWidget* parent = nullptr);

    double drawnOpacity() const { return isEnabled() ? 1 : 0.5; }

    static constexpr int diameter = 40;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The AI support chat as a card: the assistant's header, the thread (the
// welcome with the suggested questions, the messages, the thinking row, the
// consent gate and the note at the bottom) and the input bar. It holds
// nothing of its own: a model change that alters the thread updates it on
// the next turn, row by row (a row whose message, or whose width for a
// question, is unchanged keeps its widget, so a new answer lays out that
// answer alone), the field shows the model's input, and each control calls
// one operation of the model in a task bound to the model. The thread glides
// to its bottom whenever the number of messages changes. The page sets its
// size and shows the model's toast. The model must outlive it. Main thread.
class SupportChatPanel : public QWidget {
    Q_OBJECT

public:
    SupportChatPanel(SupportChatModel& model, std::vector<OperationsContent> suggestions, QWidget* parent = nullptr);
    ~SupportChatPanel() override;

    const std::vector<OperationsContent>& suggestions() const { return suggestions_; }
    void setSuggestions(std::vector<OperationsContent> suggestions);
    PlaceholderTextField* inputField() const { return input_; }
    SupportChatSendButton* sendButton() const { return send_; }
    QScrollArea* thread() const { return thread_; }
    // Updates now what a change has scheduled.
    void rebuildNow();
    // The failure mark's menu for a question, as its click opens it.
    QMenu* makeFailureMenu(const QUuid& id);

    static constexpr int radius = 24;
    static constexpr int headerHeight = 69;
    static constexpr int inputHeight = 65;
    static constexpr int bubbleMaximumWidth = 280;
    static constexpr int threadPadding = 16;
    static constexpr int rowSpacing = 12;
    static constexpr int userSpacerMinimum = 40;
    // The thread's glide to its bottom, in milliseconds.
    static constexpr int scrollDuration = 300;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // One row of the thread below the welcome: a message, the thinking row or
    // the consent gate. Rows with equal keys look the same.
    struct RowKey {
        enum class Kind { Message, Thinking, ConsentGate };
        Kind kind = Kind::Message;
        SupportChatModel::Message message;
        // The room of a question's bubble; 0 for the other rows.
        int room = 0;
        // What makes it the same row as another: the message, or the kind.
        QString id() const;
        bool operator==(const RowKey&) const = default;
    };
    class ThreadRow;

    QWidget* makeHeader();
    QWidget* makeInput();
    QWidget* makeWelcome();
    ThreadRow* makeRow(const RowKey& key);
    void fillBubble(QWidget* row, const SupportChatModel::Message& message, int room);
    void fillThinking(QWidget* row);
    void fillConsentGate(QWidget* row);
    int questionRoom(bool failed) const;
    std::vector<RowKey> wantedRows() const;
    void rebuildThread();
    void follow();
    void scrollToBottom();
    int bottomOffset() const;
    void run(std::function<QCoro::Task<void>()> body);

    SupportChatModel& model_;
    std::vector<OperationsContent> suggestions_;
    // The suggestions the welcome shows (id and title).
    std::optional<std::vector<std::string>> shownSuggestions_;
    QScrollArea* thread_ = nullptr;
    PlaceholderTextField* input_ = nullptr;
    SupportChatSendButton* send_ = nullptr;
    // The thread's content for the panel's life; its layout holds "今天", a
    // spacing, the welcome, then a gap and the rows' own layout, then the note.
    QPointer<QWidget> threadContent_;
    QWidget* welcome_ = nullptr;
    QSpacerItem* rowsGap_ = nullptr;
    QivKeyedWidgets<QString, ThreadRow> rows_;
    QPointer<QPropertyAnimation> scroll_;
    std::size_t shownMessages_ = 0;
    ModelPageRefresh refresh_;
};

}  // namespace qiv
