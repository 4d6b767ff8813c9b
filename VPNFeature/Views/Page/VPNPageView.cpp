#include "VPNFeature/Views/Page/VPNPageView.h"

#include "DesignKit/Views/QivToast.h"

#include "CoreKit/Async/Cancel.h"
#include "VPNFeature/Model/VPNHomeModel.h"
#include "VPNFeature/Views/Home/VPNHomeView.h"
#include "VPNFeature/Views/Nodes/NodeListPageView.h"
#include "VPNFeature/Views/Nodes/ProvincePageView.h"
#include "VPNFeature/Views/Nodes/ServerListPageView.h"
#include "VPNFeature/Views/Page/PageWindowReader.h"
#include "VPNFeature/Views/Prompt/VPNPromptOverlay.h"
#include "VPNFeature/Views/Speedtest/SpeedtestPageView.h"
#include "VPNFeature/Views/Speedtest/SpeedtestUnavailableView.h"

#include <QtGui/QShowEvent>

namespace qiv {

namespace {

// The frames on which a server list may stay: a province's on the province
// page, a country's on the node list.
bool targetBelongsTo(const ServerListTarget& target, DesignFrame frame) {
    return target.provinceCode ? frame == DesignFrame::M04 : frame == DesignFrame::M03;
}

// Takes a widget off the page now and deletes it once the event loop is back:
// the change that retires it may come from inside one of its own handlers.
void retirePageWidget(QPointer<QWidget>& widget) {
    if (!widget) return;
    QWidget* retired = widget.data();
    widget = nullptr;
    retired->hide();
    retired->deleteLater();
}

}  // namespace

bool VPNPageView::handles(std::optional<DesignFrame> frame) {
    if (!frame) return true;
    switch (*frame) {
        case DesignFrame::M01:
        case DesignFrame::M02:
        case DesignFrame::M03:
        case DesignFrame::M04:
        case DesignFrame::M14:
        case DesignFrame::M19:
        case DesignFrame::M20:
        case DesignFrame::M31:
        case DesignFrame::M32:
        case DesignFrame::M35: return true;
        default: return false;
    }
}

VPNPageView::VPNPageView(VPNHomeModel& model, std::optional<DesignFrame> frame, bool stacked, VPNPageScreens screens,
                         QWidget* parent)
    : QWidget(parent),
      model_(model),
      frame_(frame.value_or(DesignFrame::M01)),
      stacked_(stacked),
      screens_(std::move(screens)) {
    setObjectName(QStringLiteral("vpn.page"));
    // The 3 s run while the page is on screen; only the text they were for goes,
    // a newer toast keeps its own 3 s.
    Sleeper* sleeper = model_.connection().services().sleeper ? model_.connection().services().sleeper : &ownSleeper_;
    toast_ =
        new QivToastOverlay(*this, *sleeper, QivToastStyle::notice(),
                            {QMargins(inset, insetTop, inset, inset), toastBottom, QivToastOverlay::WhileHidden::Waits},
                            [this](const QString& text, QivToastOverlay::Ending ending) {
                                if (ending != QivToastOverlay::Ending::Elapsed) return;
                                if (model_.state().toastMessage == text) model_.connection().consumeToast();
                            });
    // The shell builds a page for every frame: this page's frame is the change.
    setFrame(frame_);
    followPromptLayer();
    followToast();
    new PageWindowReader(this, [this, alive = lifetime_.watch()](VPNPageWindow* window) {
        if (alive) model_.connection().pageVisibility().setWindow(window);
    });
    connect(&model_, &VPNHomeModel::changed, this, &VPNPageView::follow);
}

VPNPageView::~VPNPageView() {
    // Screens going with the page may still change the model (a server list
    // closes itself); the page no longer follows it.
    disconnect(&model_, nullptr, this, nullptr);
    lifetime_.end();
    toast_->setEnded({});
    if (startTask_) startTask_->cancel();
    if (onScreen_) model_.connection().pageVisibilityChanged(false);
}

void VPNPageView::setFrame(DesignFrame frame) {
    frame_ = frame;
    const auto& target = model_.nodeChoice().state().serverList;
    if (target && !targetBelongsTo(*target, frame)) model_.nodeChoice().closeServerList();
    chooseScreen();
}

void VPNPageView::setStacked(bool stacked) {
    if (stacked == stacked_) return;
    stacked_ = stacked;
    // The unavailable notice takes no flag. The speed test and the node pages
    // lay their cards out again in place: a new page would stop a running
    // test, or lose a page's search, filters and choice. Only the home, which
    // keeps nothing of its own, is built anew.
    if (!screenKind_ || *screenKind_ == Screen::SpeedtestUnavailable) return;
    if (restackInPlace()) return;
    screenKind_.reset();
    chooseScreen();
}

bool VPNPageView::restackInPlace() {
    QWidget* screen = screen_.data();
    if (auto* speedtest = qobject_cast<SpeedtestPageView*>(screen)) {
        speedtest->setStacked(stacked_);
        return true;
    }
    if (auto* nodes = qobject_cast<NodeListPageView*>(screen)) {
        nodes->setStacked(stacked_);
        return true;
    }
    if (auto* provinces = qobject_cast<ProvincePageView*>(screen)) {
        provinces->setStacked(stacked_);
        return true;
    }
    if (auto* servers = qobject_cast<ServerListPageView*>(screen)) {
        servers->setStacked(stacked_);
        return true;
    }
    // The speed test never goes away for a stacking change, even when its
    // page is not at hand.
    return screenKind_ == Screen::Speedtest;
}

void VPNPageView::follow() {
    chooseScreen();
    followPromptLayer();
    followToast();
}

void VPNPageView::chooseScreen() {
    Screen kind = Screen::Home;
    const auto& target = model_.nodeChoice().state().serverList;
    switch (frame_) {
        case DesignFrame::M03:
        case DesignFrame::M04:
            kind = target ? Screen::ServerList : frame_ == DesignFrame::M04 ? Screen::ProvincePage : Screen::NodeList;
            break;
        // Without speed-test services the model has no speed test.
        case DesignFrame::M14:
        case DesignFrame::M31:
        case DesignFrame::M32: kind = model_.speedtest() ? Screen::Speedtest : Screen::SpeedtestUnavailable; break;
        default: break;
    }
    const std::optional<ServerListTarget> shownTarget = kind == Screen::ServerList ? target : std::nullopt;
    if (kind == screenKind_ && shownTarget == shownTarget_) return;
    screenKind_ = kind;
    shownTarget_ = shownTarget;
    // Hiding the focused screen would hand the keyboard to the window's next
    // field (the search bar); the new screen takes it instead.
    const QWidget* focused = window()->focusWidget();
    const bool screenHadFocus = screen_ && focused && (focused == screen_ || screen_->isAncestorOf(focused));
    retirePageWidget(screen_);
    QWidget* screen = nullptr;
    switch (kind) {
        case Screen::Home:
            screen = screens_.home ? screens_.home(model_.connection(), model_.nodeChoice(), stacked_)
                                   : new VPNHomeView(model_.connection(), model_.nodeChoice(), stacked_);
            break;
        case Screen::NodeList:
            screen = screens_.nodeList ? screens_.nodeList(model_.connection(), model_.nodeChoice(), stacked_)
                                       : new NodeListPageView(model_.connection(), model_.nodeChoice(), stacked_);
            break;
        case Screen::ProvincePage:
            screen = screens_.provincePage ? screens_.provincePage(model_.nodeChoice(), stacked_)
                                           : new ProvincePageView(model_.nodeChoice(), stacked_);
            break;
        case Screen::ServerList:
            screen = screens_.serverList ? screens_.serverList(model_.nodeChoice(), *shownTarget, stacked_)
                                         : new ServerListPageView(model_.nodeChoice(), *shownTarget, stacked_);
            break;
        case Screen::Speedtest: screen = new SpeedtestPageView(*model_.speedtest(), stacked_); break;
        case Screen::SpeedtestUnavailable: screen = new SpeedtestUnavailableView; break;
    }
    screen->setParent(this);
    screen_ = screen;
    screen->show();
    screen->lower();
    placeOverlays();
    if (screenHadFocus) screen->setFocus(Qt::OtherFocusReason);
}

void VPNPageView::followPromptLayer() {
    const bool inPage = !model_.state().presentsPromptsInWindowLayer;
    if (inPage && !promptLayer_) {
        promptLayer_ = new VPNPromptOverlay(model_.connection(), this);
        placeOverlays();
        promptLayer_->show();
    } else if (!inPage && promptLayer_) {
        retirePageWidget(promptLayer_);
    }
}

QWidget* VPNPageView::toast() const {
    return toast_->view();
}

void VPNPageView::followToast() {
    toast_->setText(model_.state().toastMessage);
}

void VPNPageView::placeOverlays() {
    if (screen_) screen_->setGeometry(rect().adjusted(inset, insetTop, -inset, -inset));
    if (promptLayer_) {
        promptLayer_->setGeometry(rect().adjusted(inset, insetTop, -inset, -inset));
        promptLayer_->raise();
    }
    if (QWidget* shown = toast_->view()) shown->raise();
}

void VPNPageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window coming back from the task bar is the visibility's business.
    if (event->spontaneous() || onScreen_) return;
    onScreen_ = true;
    model_.connection().pageVisibilityChanged(true);
    if (startTask_) startTask_->cancel();
    startTask_ = spawn([this] { return model_.start(); }, this);
    followToast();
}

void VPNPageView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous() || !onScreen_) return;
    onScreen_ = false;
    if (startTask_) startTask_->cancel();
    startTask_.reset();
    // The toast's wait starts again when the page comes back (its overlay's business).
    model_.connection().pageVisibilityChanged(false);
}

void VPNPageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

}  // namespace qiv
