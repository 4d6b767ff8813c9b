#include "VPNFeature/Views/Guide/AuthorizationGuideWindowPresenter.h"

#include "CoreKit/Desktop/FileManagerReveal.h"
#include "DesignKit/Views/QivModalLayer.h"
#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Views/Guide/AuthorizationGuideMetrics.h"
#include "VPNFeature/Views/Guide/AuthorizationGuideTexts.h"
#include "VPNFeature/Views/Guide/AuthorizationGuideWindowView.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QWidget>

namespace qiv {

// A fixed-size window that can be closed but not minimised or maximised,
// telling the presenter before it closes.
class AuthorizationGuideWindowPresenter::GuideWindow final : public QWidget {
public:
    explicit GuideWindow(std::function<void()> willClose)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          willClose_(std::move(willClose)) {
        QivModalLayer::mark(*this);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        willClose_();
        QWidget::closeEvent(event);
    }

private:
    std::function<void()> willClose_;
};

AuthorizationGuideWindowPresenter::AuthorizationGuideWindowPresenter(VPNConnectionModel& model,
                                                                     std::function<void(std::function<void()>)> revealApp,
                                                                     QObject* parent)
    : QObject(parent), model_(&model), revealApp_(std::move(revealApp)) {
    if (!revealApp_) {
        revealApp_ = [](std::function<void()> unanswered) {
            FileManagerReveal::showApplicationOr(std::move(unanswered));
        };
    }
    // One way: the guide stays in this window from now on.
    model.setPresentsAuthorizationGuideInWindow(true);
    connect(&model, &VPNConnectionModel::changed, this, &AuthorizationGuideWindowPresenter::receive);
    receive();
}

AuthorizationGuideWindowPresenter::~AuthorizationGuideWindowPresenter() {
    if (window_) {
        closingProgrammatically_ = true;
        window_->close();
    }
}

QWidget* AuthorizationGuideWindowPresenter::window() const {
    return window_.get();
}

void AuthorizationGuideWindowPresenter::receive() {
    if (!model_) return;
    // Only a new prompt counts: the model announces every change of its state.
    const std::optional<VPNPrompt>& prompt = model_->state().prompt;
    if (received_ && prompt == prompt_) return;
    received_ = true;
    prompt_ = prompt;
    if (prompt == VPNPrompt::authorizationGuide()) {
        show();
        return;
    }
    if (window_ && window_->isVisible()) {
        closingProgrammatically_ = true;
        window_->close();
        closingProgrammatically_ = false;
    }
}

void AuthorizationGuideWindowPresenter::show() {
    if (!window_) {
        window_ = std::make_unique<GuideWindow>([this] { windowWillClose(); });
        window_->setObjectName(QString::fromLatin1(windowObjectName));
        window_->setWindowTitle(QString::fromUtf8(AuthorizationGuideTexts::windowTitle));
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AuthorizationGuideWindowView(*model_, revealApp_, window_.get()));
        window_->setFixedSize(AuthorizationGuideMetrics::windowSize);
    }
    window_->resize(AuthorizationGuideMetrics::windowSize);
    if (!window_->isVisible()) {
        if (const QScreen* screen = window_->screen()) {
            QRect frame(QPoint(), AuthorizationGuideMetrics::windowSize);
            frame.moveCenter(screen->availableGeometry().center());
            window_->move(frame.topLeft());
        }
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void AuthorizationGuideWindowPresenter::windowWillClose() {
    if (closingProgrammatically_ || !model_) return;
    if (model_->state().prompt != VPNPrompt::authorizationGuide()) return;
    model_->dismissPromptByUser();
}

}  // namespace qiv
