#include "ShellFeature/Views/Sidebar/CollapsedSidebarView.h"

#include "DesignKit/Tokens/PendingDesignValues.h"
#include "DesignKit/Views/QivBrandLogo.h"
#include "ShellFeature/Presenter/ShellMetrics.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Texts/ShellStrings.h"
#include "ShellFeature/Views/Sidebar/CollapsedAvatarButton.h"
#include "ShellFeature/Views/Sidebar/CollapsedSidebarNavButton.h"

#include <QtGui/QPainter>

namespace qiv {

CollapsedSidebarView::CollapsedSidebarView(ShellState& state, QWidget* parent)
    : WindowDragArea(parent), state_(state) {
    setFixedWidth(columnWidth);
    setAccessibleName(ShellStrings::sidebarCollapsed());
    logo_ = new QivBrandLogo(ShellMetrics::logoSize, this);
    for (SidebarDestination destination : allSidebarDestinations) {
        auto* button = new CollapsedSidebarNavButton(destination, false, this);
        connect(button, &QAbstractButton::clicked, this, [this, destination] { state_.select(destination); });
        connect(button, &CollapsedSidebarNavButton::pointerEntered, this,
                [this, destination] { state_.anticipate(destination); });
        buttons_.push_back(button);
    }
    avatar_ = new CollapsedAvatarButton(state_.state().account, this);
    connect(avatar_, &QAbstractButton::clicked, this, [this] { state_.openProfile(); });
    follow();
    connect(&state_, &ShellState::changed, this, &CollapsedSidebarView::follow);
}

void CollapsedSidebarView::follow() {
    for (CollapsedSidebarNavButton* button : buttons_) {
        button->setSelected(button->destination() == state_.state().selection);
    }
    if (avatar_->account() != state_.state().account) avatar_->setAccount(state_.state().account);
}

void CollapsedSidebarView::resizeEvent(QResizeEvent* event) {
    WindowDragArea::resizeEvent(event);
    const int logo = int(ShellMetrics::logoSize);
    logo_->setGeometry((width() - logo) / 2, int(ShellMetrics::logoTop), logo, logo);
    int top = int(ShellMetrics::navTop);
    for (CollapsedSidebarNavButton* button : buttons_) {
        button->move((width() - button->width()) / 2, top);
        top += button->height() + int(ShellMetrics::navRowSpacing);
    }
    avatar_->move((width() - avatar_->width()) / 2, height() - int(ShellMetrics::sidebarBottomInset) - avatar_->height());
}

void CollapsedSidebarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), PendingDesignValues::collapsedSidebarBackground().token.color());
}

}  // namespace qiv
