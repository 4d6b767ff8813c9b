#pragma once

#include "DesignKit/Views/QivModalCard.h"

#include <functional>

namespace qiv {

// The dialog layer of the account screens: the modal scrim over the whole of
// its parent and, centred on it, a card of `width` on the card colour with
// radius 24 and the float shadow, as high as its content. A click on the scrim
// dismisses only while `dismissible`; a click in the card never does. It fades
// in over 0.15 s when first shown (its owner fades it out with QivFade). While
// shown the keyboard stays in it: it takes the focus, Tab cycles inside it,
// and no key it does not use reaches what lies beneath. It has no buttons or
// keys of its own. Takes ownership of `content`. Main thread.
class AccountModalContainer : public QivModalCard {
    Q_OBJECT

public:
    AccountModalContainer(double width, bool dismissible, std::function<void()> onDismiss, QWidget* content,
                          QWidget* parent = nullptr);

    bool isDismissible() const { return dismissible_; }
    void setDismissible(bool dismissible) { dismissible_ = dismissible; }

    static QivModalCardStyle cardLook();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool dismissible_;
    bool faded_ = false;
};

}  // namespace qiv
