#pragma once

#include "VPNFeature/State/VPNPrompt.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qiv {

class VPNConnectionModel;

// Shows the model's authorization guide in a window of its own. Made once
// for the model (which from then on leaves the guide out of the main
// window's prompt layer), it opens the window whenever the prompt becomes
// the guide (the current prompt included) and closes it when the prompt
// becomes anything else. One window, made on first show and reused: centred
// when it opens, only brought forward when it is open. The user closing the
// window answers the model as a dismissal of the guide: a connect waiting on
// the administrator's authorization is cancelled, a pending question is
// answered no, else the prompt is cleared; with another prompt, or when the
// presenter closes the window itself, nothing happens. Main thread.
class AuthorizationGuideWindowPresenter final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* windowObjectName = "vpn.authorizationGuide";

    // `revealApp` shows the installed application in the file manager, or runs
    // its argument (later) when no file manager answered.
    AuthorizationGuideWindowPresenter(VPNConnectionModel& model,
                                      std::function<void(std::function<void()> unanswered)> revealApp,
                                      QObject* parent = nullptr);
    ~AuthorizationGuideWindowPresenter() override;

    // The guide window; none before the first show.
    QWidget* window() const;

private:
    class GuideWindow;

    void receive();
    void show();
    void windowWillClose();

    QPointer<VPNConnectionModel> model_;
    std::function<void(std::function<void()> unanswered)> revealApp_;
    std::unique_ptr<GuideWindow> window_;
    bool received_ = false;
    std::optional<VPNPrompt> prompt_;
    bool closingProgrammatically_ = false;
};

}  // namespace qiv
