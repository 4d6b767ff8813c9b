#pragma once

#include "CoreKit/Async/Clock.h"
#include "ShellFeature/Pages/ModelPageRefresh.h"

#include <QtWidgets/QWidget>

class QMenu;

namespace qiv {

class InviteModel;
class QivToastOverlay;

// The invitation page: the QR card with the code box (copy, share) and the
// link and image buttons, and beside it (or, stacked, below it) the steps,
// the invited friends with the reward button, and the campaigns with the
// entry into binding a friend's code; the model's toast over it. It holds
// nothing of its own: every model change rebuilds it on the next turn, and
// each control calls one operation of the model. Coming into view it starts
// the model's appear(), cancelled when the page leaves. Sharing offers the share
// text through a menu (copy it, or a mail with it as the body). The model
// and the sleeper must outlive it. Main thread.
class InvitePageView : public QWidget {
    Q_OBJECT

public:
    InvitePageView(InviteModel& model, bool stacked, Sleeper& sleeper, QWidget* parent = nullptr);
    ~InvitePageView() override;

    bool stacked() const { return stacked_; }
    void setStacked(bool stacked);
    QivToastOverlay& toast() const { return *toast_; }
    // Builds now what a model change has scheduled.
    void rebuildNow() { refresh_.rebuildNow(); }
    // The share menu, made on the share control's click; for tests.
    QMenu* makeShareMenu();

    static constexpr int stackedQRCardHeight = 660;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    QWidget* makeContent();
    QWidget* makeQRCard();
    QWidget* makeCodeBox();
    QWidget* makeRules();
    QWidget* makeProgress();
    QWidget* makeCampaigns();
    QWidget* makeStep(const QString& number, const QString& title, const QString& detail, bool highlighted);

    InviteModel& model_;
    bool stacked_;
    QivToastOverlay* toast_ = nullptr;
    QWidget* body_ = nullptr;
    ModelPageRefresh refresh_;
};

}  // namespace qiv
