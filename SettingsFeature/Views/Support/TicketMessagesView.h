#pragma once

#include "DesignKit/Views/QivRowsInSightEngine.h"
#include "DomainKit/Operations/OperationsTicket.h"

#include <QtWidgets/QAbstractScrollArea>

#include <vector>

namespace qiv {

// One ticket's messages as its conversation shows them: a bubble per message
// (the sender over the text, on the fill of its role), 10 apart from the top
// down, scrolled without indicators. Only the bubbles in sight are made and
// measured: the view stands on a message and an offset into it, and scrolling
// measures only the messages it passes, so opening, scrolling and resizing
// cost the same for five messages as for thousands, and a long ticket holds
// its texts, not their widgets. A bubble that leaves the view goes
// (QivRowsInSightEngine), the keyboard it held to the view. Keys:
// the arrows, Page Up and Page Down scroll, Home and End go to either end.
// The scroll bar carries the place (a message and how far into it, in
// thousandths), so a rebuild can set it back. Main thread.
class TicketMessagesView final : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TicketMessagesView(std::vector<OperationsTicketMessage> messages, QWidget* parent = nullptr);

    int count() const { return int(messages_.size()); }
    // The bubble of a message while it is made (in sight), else null.
    QWidget* bubble(int index) const;
    int bubblesMade() const { return engine_.made(); }
    // How many times a message was laid out to be measured, since the view was made.
    int measured() const { return measured_; }
    // Scrolls so the message's bubble starts at the top, or as near as the end allows.
    void scrollToMessage(int index);

    static constexpr int spacing = 10;
    static constexpr int inset = 14;
    static constexpr int senderGap = 6;
    static constexpr int placeUnit = 1000;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* make(int index);
    QWidget* makeBubble(int index, QWidget* parent) const;
    std::vector<QivRowsInSightEngine::Row> inSight();
    int heightOf(int index);
    int pitchOf(int index);
    void scrollBy(int pixels);
    void keepToEnd();
    void place();
    void fromBar(int value);

    std::vector<OperationsTicketMessage> messages_;
    // Heights at `measuredWidth_`, -1 where not yet measured.
    std::vector<int> heights_;
    int measuredWidth_ = -1;
    int measured_ = 0;
    int top_ = 0;
    int offset_ = 0;
    bool syncing_ = false;
    QivRowsInSightEngine engine_;
};

}  // namespace qiv
