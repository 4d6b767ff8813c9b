#include "ShellFeature/Views/Content/ShellContentView.h"

#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Content/BrowserPlaceholderPage.h"
#include "ShellFeature/Views/Content/PagePlaceholderCard.h"

namespace qiv {

ShellContentView::ShellContentView(ShellState& state, ShellPageBuilder pageBuilder, QWidget* parent)
    : QWidget(parent), state_(state), pageBuilder_(std::move(pageBuilder)) {
    follow();
    connect(&state_, &ShellState::changed, this, &ShellContentView::follow);
}

void ShellContentView::follow() {
    const auto key = std::make_pair(state_.state().selection, state_.currentFrame());
    if (shownFor_ == key) return;
    shownFor_ = key;
    if (page_) {
        // Later: this may run inside the old page's own handlers (a submitted search).
        page_->hide();
        page_->deleteLater();
    }
    QWidget* page = pageBuilder_ ? pageBuilder_(key.first, key.second) : nullptr;
    built_ = page != nullptr;
    if (!page) {
        // Chosen by the destination alone.
        if (key.first == SidebarDestination::Browser) page = new BrowserPlaceholderPage(state_);
        else page = new PagePlaceholderCard(state_);
    }
    page->setParent(this);
    page_ = page;
    place();
    page->show();
}

void ShellContentView::place() {
    if (page_) page_->setGeometry(rect());
}

void ShellContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

}  // namespace qiv
