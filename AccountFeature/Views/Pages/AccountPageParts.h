#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QScrollArea>

#include <functional>

class QBoxLayout;
class QVBoxLayout;

namespace qiv {

class AccountButton;

// A page of the account area: a scroll view without indicators whose content
// is built anew from the observed state by `render` on each change (scroll
// position and the focused field kept). While a mouse button pressed inside
// the page is held the content stays: the pressed control still gets its
// release, so a click made while the state settles (after an account switch)
// is not lost; it is built anew once the button is let go.
class AccountPageScroll : public QScrollArea {
    Q_OBJECT

public:
    explicit AccountPageScroll(QWidget* parent = nullptr);
    // Builds the content now.
    void rerender();
    // Builds it now while on screen (after a press inside it is let go), else when next shown.
    void requestRender();

protected:
    // The content for the state now, sized to `width`.
    virtual QWidget* render() = 0;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool stale_ = false;
    // A mouse button pressed inside the page is held (watched while shown).
    bool pressInside_ = false;
};

// The column of a page's content, its cards 16 apart. The content keeps the
// router margins inside the scroll view and paints its cards' shadows there,
// so they are not cut at the view's edge.
QVBoxLayout* makeAccountPageColumn(QWidget& content);

// A card surface of the account pages: the card fill and shadow in `radius`.
class AccountPageCard : public QWidget {
    Q_OBJECT

public:
    explicit AccountPageCard(double radius = 20, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
};

// A link of the account pages: the text followed by " ›".
AccountButton* makeAccountPageLink(const QString& text, QivColorToken token, std::function<void()> action,
                                   QWidget* parent);

}  // namespace qiv
