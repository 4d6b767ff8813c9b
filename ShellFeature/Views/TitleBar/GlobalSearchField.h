#pragma once

#include "ShellFeature/Texts/ShellStrings.h"

#include <QtWidgets/QWidget>

#include <cstdint>

class QLabel;
class QLineEdit;

namespace qiv {

class KeyCap;
class ShellState;
class TextCompositionObserver;

// The title bar's search field, 260 × 34: a capsule with the search symbol,
// the text (which is the shell's search text) from 37 points, and the key
// cap of the focus-search shortcut. The placeholder hides while the text is
// not empty or an input method is composing. Return submits through the
// state; every new focus request takes the keyboard focus. Draws from the
// state first, then follows `changed`. Main thread.
class GlobalSearchField : public QWidget {
    Q_OBJECT

public:
    static inline const QString placeholder = ShellStrings::globalSearchPlaceholder();

    explicit GlobalSearchField(ShellState& state, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QLabel* placeholderLabel() const { return placeholder_; }
    KeyCap* keyCap() const { return keyCap_; }
    bool isComposing() const { return composing_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void showPlaceholder();

    ShellState& state_;
    QLineEdit* field_;
    QLabel* placeholder_;
    KeyCap* keyCap_;
    TextCompositionObserver* observer_;
    bool composing_ = false;
    std::int64_t focusRequest_;
};

}  // namespace qiv
