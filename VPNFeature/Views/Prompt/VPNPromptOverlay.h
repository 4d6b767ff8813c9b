#pragma once

#include "VPNFeature/State/VPNPrompt.h"
#include "VPNFeature/Views/Kit/ModalContainer.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace qiv {

class ShellWindowModalHost;
class VPNConnectionModel;

// The model's prompt as a modal dialog: a dimmed backdrop over everything it
// covers with the dialog centred on a card, 420 wide (560 for the
// authorization guide), nothing without a prompt or for the guide while it
// has a window of its own. A click on the backdrop is the user's dismissal.
// Moving from one prompt to another replaces the dialog in place. It fills
// its parent (also inside the shell's modal layer, which lays it out at its
// size hint). Follows the model, held weakly. Main thread.
class VPNPromptOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr int dialogWidth = 420;
    static constexpr int guideWidth = 560;

    explicit VPNPromptOverlay(VPNConnectionModel& model, QWidget* parent = nullptr);

    // The shell's modal layer for the model: an overlay, or an empty widget
    // once the model is gone.
    static std::function<QWidget*()> windowModalView(VPNConnectionModel& model);
    // Registers the model's prompts with the shell's modal host.
    static void attach(VPNConnectionModel& model, ShellWindowModalHost& host);

    // The dialog shown, or none.
    QWidget* dialog() const { return dialog_; }
    // The kit's container of the dialog (backdrop and card), or none.
    ModalContainer* container() const { return container_; }
    bool showsDialog() const { return dialog_ != nullptr; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void clear();
    void watchParent();

    QPointer<VPNConnectionModel> model_;
    std::optional<VPNPrompt> shown_;
    bool guideInWindow_ = false;
    bool hasShown_ = false;
    QPointer<ModalContainer> container_;
    QPointer<QWidget> dialog_;
    QPointer<QWidget> watchedParent_;
};

}  // namespace qiv
