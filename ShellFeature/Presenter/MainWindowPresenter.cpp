#include "ShellFeature/Presenter/MainWindowPresenter.h"

namespace qiv {

MainWindowPresenter::MainWindowPresenter(std::function<bool()> isMainWindowVisible, std::function<void()> activate)
    : isMainWindowVisible_(std::move(isMainWindowVisible)), activate_(std::move(activate)) {}

void MainWindowPresenter::registerOpener(std::function<void()> open) {
    open_ = std::move(open);
    if (!launchCheckPending_ || !open_) return;
    launchCheckPending_ = false;
    runLaunchCheck();
}

bool MainWindowPresenter::show() {
    if (!open_) return false;
    open_();
    activate_();
    return true;
}

void MainWindowPresenter::checkAtLaunch() {
    if (!open_) {
        launchCheckPending_ = true;
        return;
    }
    runLaunchCheck();
}

bool MainWindowPresenter::handleReopen() {
    if (isMainWindowVisible_()) return true;
    if (!open_) return true;
    open_();
    activate_();
    return false;
}

void MainWindowPresenter::runLaunchCheck() {
    if (isMainWindowVisible_()) {
        openedAtLaunch_ = false;
        return;
    }
    open_();
    activate_();
    openedAtLaunch_ = true;
}

}  // namespace qiv
