#pragma once

#include "ShellFeature/Texts/ShellStrings.h"

#include <QtWidgets/QWidget>

#include <cstdint>

class QLabel;
class QLineEdit;

namespace qiv {

class ShellState;

// The browser's stand-in until the browser builds its page: the logo, a
// search capsule that edits the shell's search text and submits it as the
// title-bar field does, and the page's delivery line with the last query
// waiting to be opened. Takes focus on every new focus request. A
// development screen; the finished application shows none. Draws from the
// state first, then follows `changed`. Main thread.
class BrowserPlaceholderPage : public QWidget {
    Q_OBJECT

public:
    static inline const QString prompt = ShellStrings::placeholderSearchPrompt();

    explicit BrowserPlaceholderPage(ShellState& state, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QWidget* capsule() const { return capsule_; }
    QLabel* caption() const { return caption_; }
    // The pending query's line; hidden until something was submitted.
    QLabel* pending() const { return pending_; }
    QRectF pageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    ShellState& state_;
    QLineEdit* field_;
    QWidget* capsule_;
    QLabel* caption_;
    QLabel* pending_;
    std::int64_t focusRequest_;
};

}  // namespace qiv
