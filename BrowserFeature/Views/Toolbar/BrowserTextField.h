#pragma once

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTextStyle.h"

#include <QtWidgets/QLineEdit>

#include <functional>

namespace qiv {

class TextCompositionObserver;

// What a BrowserTextField tells its host. The `bool` answers say whether the
// key was used; false lets the field do what a line edit does with it.
struct BrowserTextFieldActions {
    // The keys held with Return or Enter.
    struct SubmitKeys {
        bool shift = false;
        bool alt = false;

        bool operator==(const SubmitKeys&) const = default;
    };

    // After every edit by the user, with the whole text.
    std::function<void(const QString&)> onChange;
    // Return or Enter; the field never does anything else with them.
    std::function<void(SubmitKeys)> onSubmit;
    // Up (-1) or Down (+1).
    std::function<bool(int)> onMove;
    std::function<bool()> onTab;
    std::function<bool()> onEscape;
    // Delete, the key that removes the character after the caret.
    std::function<bool()> onDeleteForward;
    // True when the field takes the focus, false when its editing ends.
    std::function<void(bool)> onFocusChange;
    // The field took the focus by a click.
    std::function<void()> onClickFocus;
};

// The browser window's single-line field: the address field, the find field
// and the new-tab page's search box. Holds no text of its own: the host pushes
// the text to show and hears every edit and key command back. While an input
// method composes, no key submits or moves the selection; the keys do what
// they do for the input method. A focus request acts once per new non-zero
// serial: it takes the focus and selects the whole text on a later turn, or
// earlier when the host says (takeAskedFocus); a serial of 0 withdraws it.
class BrowserTextField : public QLineEdit {
    Q_OBJECT

public:
    struct Look {
        double fontSize = 14;
        QivFontWeight weight = QivFontWeight::Regular;
        QivColorToken textColour = QivColors::Text::primary;
        QivColorToken placeholderColour = QivColors::Text::tertiary;
    };

    // A field made with a non-zero serial takes no focus until it changes.
    explicit BrowserTextField(const QString& accessibilityLabel, int focusSerial = 0, QWidget* parent = nullptr);
    ~BrowserTextField() override;

    void setActions(BrowserTextFieldActions actions) { actions_ = std::move(actions); }
    void setLook(const Look& look);
    const Look& look() const { return look_; }
    void setPlaceholder(const QString& placeholder);
    const QString& placeholder() const { return placeholder_; }
    // The placeholder is always in the regular weight.
    QFont placeholderFont() const;

    // The host's text. Writes only when it differs, so the echo of the user's
    // own edit leaves the caret and the selection alone.
    void showText(const QString& text);
    void setFocusSerial(int serial);
    // Takes the focus asked for by a new serial now, when on screen, rather
    // than on the later turn. True when taken.
    bool takeAskedFocus();
    bool isComposing() const { return composing_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void takeFocusAndSelectAll();

    BrowserTextFieldActions actions_;
    Look look_;
    QString placeholder_;
    int lastFocusSerial_ = 0;
    bool focusAsked_ = false;
    bool composing_ = false;
    TextCompositionObserver* composition_ = nullptr;
};

}  // namespace qiv
