#include "AccountFeature/Views/Pages/AccountPageView.h"

#include "AccountFeature/Center/AccountCenter.h"
#include "AccountFeature/Center/AccountDialogModel.h"
#include "AccountFeature/Session/AccountSession.h"
#include "AccountFeature/Views/Pages/AccountPageLayout.h"
#include "AccountFeature/Views/Pages/AccountSecurityPageView.h"
#include "AccountFeature/Views/Pages/DevicesPageView.h"
#include "AccountFeature/Views/Pages/ProfilePageView.h"
#include "CoreKit/Async/Clock.h"
#include "DesignKit/Views/QivToast.h"
#include "ShellFeature/State/ShellState.h"

#include <QtGui/QShowEvent>

namespace qiv {

AccountPageView::AccountPageView(AccountCenter& center, ShellState& shell, std::optional<DesignFrame> frame,
                                 QString appVersion, std::function<void(const QString&)> copyToPasteboard,
                                 Sleeper& sleeper, QWidget* parent)
    : QWidget(parent),
      center_(center),
      dialogs_(center.dialogs()),
      session_(center.session()),
      shell_(&shell),
      frame_(frame.value_or(DesignFrame::M21)),
      appVersion_(std::move(appVersion)),
      copyToPasteboard_(std::move(copyToPasteboard)),
      sleeper_(sleeper),
      refresh_(*this, center, [this] { return center_.appear(); }) {
    setObjectName(QStringLiteral("account-page"));
    page_ = makePage();
    // Each ending runs the clearing step for its text; leaving the screen ends the toast.
    toast_ =
        new QivToastOverlay(*this, sleeper_, QivToastStyle::notice(),
                            {QMargins(), int(AccountPageLayout::toastBottomInset), QivToastOverlay::WhileHidden::Ends},
                            [this](const QString& text, QivToastOverlay::Ending) {
                                clearToast(text);
                                followToast();
                            });
    connect(&dialogs_, &AccountDialogModel::changed, this, &AccountPageView::followToast);
    connect(&session_, &AccountSession::changed, this, &AccountPageView::followToast);
    place();
}

AccountPageView::~AccountPageView() {
    // The pages go after this body and their last calls announce changes.
    disconnect(&dialogs_, nullptr, this, nullptr);
    disconnect(&session_, nullptr, this, nullptr);
    toast_->setEnded({});
}

bool AccountPageView::handles(std::optional<DesignFrame> frame) {
    return !frame || *frame == DesignFrame::M21 || *frame == DesignFrame::M28 || *frame == DesignFrame::M29;
}

QWidget* AccountPageView::makePage() {
    if (frame_ == DesignFrame::M29) return new AccountSecurityPageView(center_, *shell_, copyToPasteboard_, this);
    if (frame_ == DesignFrame::M28) return new DevicesPageView(center_.devices(), this);
    return new ProfilePageView(center_, *shell_, appVersion_, copyToPasteboard_, this);
}

bool AccountPageView::showFrame(SidebarDestination destination, std::optional<DesignFrame> frame) {
    if (destination != SidebarDestination::Me || !handles(frame) || !shell_) return false;
    const DesignFrame wanted = frame.value_or(DesignFrame::M21);
    if (wanted == frame_) return true;
    frame_ = wanted;
    const QWidget* focused = window()->focusWidget();
    const bool pageHadFocus = focused && (focused == page_ || page_->isAncestorOf(focused));
    // Later: this may run inside the old page's own click (a link to another frame).
    page_->hide();
    page_->deleteLater();
    page_ = makePage();
    place();
    page_->show();
    if (pageHadFocus) page_->setFocus(Qt::OtherFocusReason);
    return true;
}

void AccountPageView::setOverlay(QWidget* overlay) {
    if (overlay_ == overlay) return;
    delete overlay_.data();
    overlay_ = overlay;
    if (overlay_) {
        overlay_->setParent(this);
        overlay_->show();
    }
    place();
}

QivToast* AccountPageView::toast() const {
    return toast_->view();
}

std::optional<QString> AccountPageView::shownToast() const {
    return toast_->view() ? toast_->text() : std::nullopt;
}

void AccountPageView::place() {
    // The page keeps the router margins inside its content, where its cards' shadows fall.
    page_->setGeometry(rect());
    if (overlay_) {
        overlay_->setGeometry(rect());
        overlay_->raise();
    }
    if (QivToast* shown = toast_->view()) shown->raise();
}

void AccountPageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void AccountPageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    refresh_.shown(*event);
    followToast();
}

void AccountPageView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    refresh_.hidden(*event);
}

std::optional<QString> AccountPageView::wantedToast() const {
    if (dialogs_.state().toast) return dialogs_.state().toast;
    return session_.state().toast;
}

void AccountPageView::clearToast(const QString& text) {
    if (dialogs_.state().toast == text) dialogs_.consumeToast();
    if (session_.state().toast == text) session_.consumeToast();
}

// Clearing one source announces a change that lands here again; that turn
// is taken once the current one is through.
void AccountPageView::followToast() {
    if (following_) {
        followAgain_ = true;
        return;
    }
    following_ = true;
    do {
        followAgain_ = false;
        if (isVisible()) toast_->setText(wantedToast());
    } while (followAgain_);
    following_ = false;
}

}  // namespace qiv
