#pragma once

class QWidget;

namespace qiv {

// Whether the user is typing, asked before a shortcut or a pop-up acts: the
// focus widget is an editable text widget, or a web view (or the widget it
// hands its focus to) whose page has an editable element focused.
struct BrowserTextInputState {
    BrowserTextInputState() = delete;

    static bool isTyping(const QWidget* focus);
    // Only the web view case: false for text widgets.
    static bool isEditingWebContent(const QWidget* focus);
};

}  // namespace qiv
