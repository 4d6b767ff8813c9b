#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Spawn.h"
#include "ShellFeature/Pages/DesignFrame.h"
#include "VPNFeature/Views/Page/VPNPageScreens.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>

namespace qiv {

class QivToastOverlay;
class VPNHomeModel;

// The VPN destination's page for one design frame: the screen the frame
// stands for, inset 4 at the top and 12 elsewhere, the model's prompt layer
// over it while the model has no window layer, and the toast at the bottom.
// Shown, it tells the model (which presents prompts it held back), starts it
// (once per appearance; leaving cancels the start) and hands the model's page
// visibility the window it lives in. A toast stays 3 s on screen, counted on
// the model's sleeper, and then goes unless a newer text replaced it; a toast
// set while the page is hidden gets its 3 s when the page is shown. A server
// list that does not belong to the frame is closed. The stacked flag follows
// the window (setStacked): the speed test and the node pages lay themselves
// out again and keep their state; the home is built anew. A screen, prompt layer or toast that goes is hidden at once
// and deleted later, as it may be the one whose handler changed the model. The model must outlive the page. Main
// thread.
class VPNPageView : public QWidget {
    Q_OBJECT

public:
    enum class Screen { Home, NodeList, ProvincePage, ServerList, Speedtest, SpeedtestUnavailable };

    static constexpr int insetTop = 4;
    static constexpr int inset = 12;
    static constexpr int toastBottom = 44;

    // Whether the page has a screen for the frame (none is M01).
    static bool handles(std::optional<DesignFrame> frame);

    // A missing frame is M01.
    VPNPageView(VPNHomeModel& model, std::optional<DesignFrame> frame, bool stacked, VPNPageScreens screens = {},
                QWidget* parent = nullptr);
    ~VPNPageView() override;

    DesignFrame frame() const { return frame_; }
    // Applies the frame change to the model and shows the frame's screen.
    void setFrame(DesignFrame frame);
    bool isStacked() const { return stacked_; }
    // Whether the window is too narrow for two columns; a change lays the
    // screen out again (the home is built anew).
    void setStacked(bool stacked);

    Screen screenKind() const { return *screenKind_; }
    QWidget* screen() const { return screen_; }
    // The prompt layer laid over the page, or none.
    QWidget* promptLayer() const { return promptLayer_; }
    // The toast, or none when no toast is shown.
    QWidget* toast() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    // Hands the flag to a screen that lays itself out again; false for one to rebuild.
    bool restackInPlace();
    void chooseScreen();
    void followPromptLayer();
    void followToast();
    void placeOverlays();

    VPNHomeModel& model_;
    DesignFrame frame_;
    bool stacked_;
    VPNPageScreens screens_;
    bool onScreen_ = false;

    std::optional<Screen> screenKind_;
    std::optional<ServerListTarget> shownTarget_;
    QPointer<QWidget> screen_;
    QPointer<QWidget> promptLayer_;
    QivToastOverlay* toast_ = nullptr;
    std::optional<TaskHandle> startTask_;
    TimerSleeper ownSleeper_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
