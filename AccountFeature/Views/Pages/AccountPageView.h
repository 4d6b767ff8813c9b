#pragma once

#include "CoreKit/Async/Spawn.h"
#include "ShellFeature/Pages/DesignFrame.h"
#include "ShellFeature/Pages/ModelPageRefresh.h"
#include "ShellFeature/Pages/ShellFramePage.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace qiv {

class AccountCenter;
class AccountDialogModel;
class AccountSession;
class QivToast;
class QivToastOverlay;
class Sleeper;
class ShellState;

// The account pages of the `me` destination: the profile, devices or
// account-and-security page for its frame, inset 4 on top and 12 elsewhere;
// above the page the dialog layer, and above that the toast, 44 above the
// bottom edge. Each showing lets the centre refresh itself. Keeps nothing of
// its own: the toast is the centre's text, else the session's, each shown for
// three seconds on the injected sleeper and then cleared. One view serves the
// three frames: moving between them swaps the page inside and keeps the
// toast, the dialog layer and the showing (so the centre is not asked again).
// Main thread.
class AccountPageView : public QWidget, public ShellFramePage {
    Q_OBJECT

public:
    AccountPageView(AccountCenter& center, ShellState& shell, std::optional<DesignFrame> frame, QString appVersion,
                    std::function<void(const QString&)> copyToPasteboard, Sleeper& sleeper, QWidget* parent = nullptr);
    ~AccountPageView() override;

    // True for no frame and the profile, devices and security pages.
    static bool handles(std::optional<DesignFrame> frame);

    DesignFrame frame() const { return frame_; }
    // Takes the account frames of the `me` destination; the page for a new
    // one replaces the page shown.
    bool showFrame(SidebarDestination destination, std::optional<DesignFrame> frame) override;
    QWidget* page() const { return page_; }
    // The dialogs and the blocking overlay over the page, below the toast;
    // takes ownership and covers the whole view. Null removes it.
    void setOverlay(QWidget* overlay);
    QWidget* overlay() const { return overlay_; }
    // The toast on screen now; null when none.
    QivToast* toast() const;
    std::optional<QString> shownToast() const;
    // The appearance task runs and has not been cancelled (the model's
    // refresh it awaits may still end on its own after a cancel).
    bool isAppearing() const { return refresh_.isAppearing(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makePage();
    void place();
    void followToast();
    void clearToast(const QString& text);
    std::optional<QString> wantedToast() const;

    AccountCenter& center_;
    AccountDialogModel& dialogs_;
    AccountSession& session_;
    QPointer<ShellState> shell_;
    DesignFrame frame_;
    QString appVersion_;
    std::function<void(const QString&)> copyToPasteboard_;
    Sleeper& sleeper_;
    QWidget* page_ = nullptr;
    QPointer<QWidget> overlay_;
    QivToastOverlay* toast_ = nullptr;
    ModelPageRefresh refresh_;
    bool following_ = false;
    bool followAgain_ = false;
};

}  // namespace qiv
