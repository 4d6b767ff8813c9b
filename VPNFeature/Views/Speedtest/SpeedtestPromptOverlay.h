#pragma once

#include "VPNFeature/State/SpeedtestModelState.h"
#include "VPNFeature/Views/Kit/ModalContainer.h"
#include "VPNFeature/Views/Prompt/SimpleDialog.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace qiv {

// The speed-test page's prompt layer, over the whole of its parent: while the
// state asks to confirm clearing the history, the confirmation card (420
// wide) in the kit's modal container, nothing otherwise, taking no clicks
// then. "清空" and Return ask to clear; "取消", Escape and a click on the
// scrim ask to cancel. Holds nothing of its own. Main thread.
class SpeedtestPromptOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 420;

    explicit SpeedtestPromptOverlay(QWidget* parent = nullptr);

    void setState(const SpeedtestModelState& state);

    bool isConfirming() const { return container_ != nullptr; }
    ModalContainer* container() const { return container_; }
    SimpleDialog* card() const { return card_; }

Q_SIGNALS:
    void confirmClearRequested();
    void cancelClearRequested();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillParent();

    QPointer<ModalContainer> container_;
    QPointer<SimpleDialog> card_;
    QPointer<QWidget> watchedParent_;
};

}  // namespace qiv
