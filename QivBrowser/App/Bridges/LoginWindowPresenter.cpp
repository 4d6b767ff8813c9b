#include "QivBrowser/App/Bridges/LoginWindowPresenter.h"

#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "DesignKit/Views/QivModalLayer.h"
#include "QivBrowser/Lifecycle/WindowFrame.h"

#include <QtCore/QPointer>
#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QWidget>

namespace qiv {

// A top-level window of one fixed size that tells the presenter before it closes.
class LoginWindowPresenter::LoginWindow final : public QWidget {
public:
    explicit LoginWindow(LoginWindowPresenter& presenter) : QWidget(nullptr, Qt::Window), presenter_(presenter) {
        setObjectName(QString::fromLatin1(windowObjectName));
        QivModalLayer::mark(*this);
        setWindowTitle(AccountStrings::windowTitle());
        setFixedSize(AccountMetrics::loginWindowSize);
        WindowFrame::dress(*this, {.maximise = false, .resize = false});
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
    }

    QPointer<QWidget> content;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (presenter_.onClose) presenter_.onClose();
        QWidget::closeEvent(event);
    }

private:
    LoginWindowPresenter& presenter_;
};

LoginWindowPresenter::LoginWindowPresenter(QObject* parent) : QObject(parent) {}

LoginWindowPresenter::~LoginWindowPresenter() {
    // The window goes without a close: nothing is left to tell.
    onClose = nullptr;
}

QWidget* LoginWindowPresenter::window() const {
    return window_.get();
}

QWidget* LoginWindowPresenter::content() const {
    return window_ ? window_->content.data() : nullptr;
}

void LoginWindowPresenter::show(QWidget* content) {
    if (!window_) window_ = std::make_unique<LoginWindow>(*this);
    LoginWindow& window = *window_;
    if (window.content != content) {
        delete window.content.data();
        window.content = content;
        if (content) window.layout()->addWidget(content);
    }
    // The frame's buttons over the new content.
    if (auto* frame = window.findChild<WindowFrame*>()) frame->layOut();
    window.resize(AccountMetrics::loginWindowSize);
    if (!window.isVisible()) {
        if (const QScreen* screen = window.screen()) {
            QRect frame(QPoint(), AccountMetrics::loginWindowSize);
            frame.moveCenter(screen->availableGeometry().center());
            window.move(frame.topLeft());
        }
    }
    window.show();
    window.raise();
    window.activateWindow();
}

void LoginWindowPresenter::close() {
    if (window_) window_->close();
}

}  // namespace qiv
