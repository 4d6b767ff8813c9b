#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace qiv {

class ShellState;

// The stand-in for a page no feature builds yet: the page's code, subject and
// delivery line (the destination's title for collections) and the layout
// hint, centred on a card with the page radius and the card shadow, inset
// from the content area. A development screen; the finished application
// shows none. Draws from the state first, then follows `changed`. Main thread.
class PagePlaceholderCard : public QWidget {
    Q_OBJECT

public:
    explicit PagePlaceholderCard(ShellState& state, QWidget* parent = nullptr);

    // "内容区 1047 pt · 两栏并排": the content width left beside the sidebar and
    // whether two-column pages stack at it.
    static QString layoutHint(double windowWidth, bool sidebarCollapsed);

    // The four lines, top to bottom.
    QStringList lines() const;
    // Where the card lies in the widget.
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    ShellState& state_;
    QLabel* code_;
    QLabel* subject_;
    QLabel* step_;
    QLabel* hint_;
};

}  // namespace qiv
