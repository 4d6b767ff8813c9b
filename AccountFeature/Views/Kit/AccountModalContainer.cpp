#include "AccountFeature/Views/Kit/AccountModalContainer.h"

#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Views/QivFade.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <utility>

namespace qiv {

AccountModalContainer::AccountModalContainer(double width, bool dismissible, std::function<void()> onDismiss,
                                             QWidget* content, QWidget* parent)
    : QivModalCard(
          width, cardLook(),
          [this, onDismiss = std::move(onDismiss)] {
              if (dismissible_ && onDismiss) onDismiss();
          },
          content, parent),
      dismissible_(dismissible) {
    setFocusPolicy(Qt::StrongFocus);
}

QivModalCardStyle AccountModalContainer::cardLook() {
    return {.fill = QivColors::Background::card,
            .radius = AccountMetrics::modalRadius,
            .padding = 0,
            .shadow = QivShadows::float_()};
}

void AccountModalContainer::showEvent(QShowEvent* event) {
    QivModalCard::showEvent(event);
    if (!std::exchange(faded_, true)) QivFade::in(*this);
    // The keyboard comes into the dialog, away from the fields beneath.
    const QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused)) setFocus(Qt::OtherFocusReason);
}

void AccountModalContainer::keyPressEvent(QKeyEvent* event) {
    event->accept();
}

bool AccountModalContainer::focusNextPrevChild(bool next) {
    // Round the dialog's own controls, never out of it.
    QList<QWidget*> chain;
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->isVisibleTo(this) && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus)) {
            chain.push_back(child);
        }
    }
    if (chain.isEmpty()) return true;
    // In the order of the focus chain.
    QList<QWidget*> ordered;
    QWidget* step = this;
    for (int guard = 0; guard < 10000; ++guard) {
        step = step->nextInFocusChain();
        if (step == this) break;
        if (chain.contains(step)) ordered.push_back(step);
    }
    if (ordered.isEmpty()) return true;
    const int at = ordered.indexOf(QApplication::focusWidget());
    if (at < 0) {
        // The focused control turned inert (a link or button while its
        // request runs): the keyboard moves on, but selects no field's text
        // for the next key to overwrite.
        ordered[next ? 0 : ordered.size() - 1]->setFocus(Qt::OtherFocusReason);
        return true;
    }
    const int index = int((at + (next ? 1 : -1) + ordered.size()) % ordered.size());
    ordered[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace qiv
