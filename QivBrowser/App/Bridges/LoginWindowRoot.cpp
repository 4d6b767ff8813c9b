#include "QivBrowser/App/Bridges/LoginWindowRoot.h"

#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "AccountFeature/Views/Login/LoginWindowView.h"
#include "QivBrowser/App/Bridges/AccountShellBridge.h"
#include "QivBrowser/App/Bridges/LoginWindowPresenter.h"

#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>

namespace qiv {

LoginWindowRoot::LoginWindowRoot(AccountShellBridge& bridge, QWidget* parent) : QWidget(parent), bridge_(bridge) {
    setMinimumSize(AccountMetrics::loginWindowSize);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    follow();
    connect(&bridge_, &AccountShellBridge::loginModelChanged, this, &LoginWindowRoot::follow);
    connect(&bridge_, &AccountShellBridge::legalURLsChanged, this, [this] {
        if (view_) view_->setLegalURLs(bridge_.legalURLs().terms, bridge_.legalURLs().privacy);
    });
}

void LoginWindowRoot::follow() {
    LoginModel* model = bridge_.loginModel();
    if (view_ && model && &view_->model() == model) return;
    delete view_.data();
    if (!model) return;
    QPointer<AccountShellBridge> bridge(&bridge_);
    view_ = new LoginWindowView(
        *model, bridge_.session(), bridge_.legalURLs().terms, bridge_.legalURLs().privacy,
        [bridge](const QUrl& url) {
            if (bridge) bridge->openLegalURL(url);
        },
        [bridge] {
            if (bridge) bridge->loginWindow().close();
        },
        this);
    layout()->addWidget(view_);
}

void LoginWindowRoot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (view_) return;
    // After the show: the model's arrival builds the view in place of this area.
    QTimer::singleShot(0, this, [this] {
        if (!view_) bridge_.ensureLoginModel();
    });
}

}  // namespace qiv
