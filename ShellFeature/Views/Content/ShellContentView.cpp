#include "ShellFeature/Views/Content/ShellContentView.h"

#include "ShellFeature/Pages/ShellFramePage.h"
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
    const std::int64_t revision = state_.state().pageRevision;
    if (shownFor_ == key && shownRevision_ == revision) return;
    const bool sameRevision = shownRevision_ == revision;
    shownFor_ = key;
    shownRevision_ = revision;
    // A page that serves the new frame too stays, with what it holds on screen.
    if (sameRevision && built_ && page_) {
        auto* framePage = dynamic_cast<ShellFramePage*>(page_.data());
        if (framePage && framePage->showFrame(key.first, key.second)) return;
    }
    // Hiding the page that holds the keyboard hands it to the window's next
    // field (the title bar's search); the new page takes it instead.
    const QWidget* focused = window()->focusWidget();
    const bool pageHadFocus = page_ && focused && (focused == page_ || page_->isAncestorOf(focused));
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
    // Unless the new page put the keyboard somewhere of its own.
    const QWidget* now = window()->focusWidget();
    if (pageHadFocus && !(now && (now == page || page->isAncestorOf(now)))) page->setFocus(Qt::OtherFocusReason);
}

void ShellContentView::place() {
    if (page_) page_->setGeometry(rect());
}

void ShellContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

}  // namespace qiv
