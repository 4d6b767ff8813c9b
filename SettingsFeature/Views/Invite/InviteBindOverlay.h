#pragma once

#include "SettingsFeature/Views/Kit/PlaceholderTextField.h"
#include "SettingsFeature/Views/Kit/SettingsModal.h"
#include "SettingsFeature/Views/Kit/SettingsTextField.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

namespace qiv {

class InviteModel;

// The reward button's look: on-gold body-medium text, 18 at the sides, 38
// high, on the gold gradient in a capsule that takes every click; at half
// opacity while disabled, 0.85 while pressed.
class GoldPillButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit GoldPillButton(const QString& text, QWidget* parent = nullptr);

    double drawnOpacity() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int pillHeight = 38;
    static constexpr int sidePadding = 18;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

// The dialog for a friend's invitation code, over its host while the model
// has a bind draft and absent otherwise: the field (24 characters at most),
// the draft's error under it, "取消" and "确认绑定". Follows the model; the
// model must outlive it. Main thread.
class InviteBindOverlay : public QObject {
    Q_OBJECT

public:
    InviteBindOverlay(InviteModel& model, QWidget& host);
    ~InviteBindOverlay() override;

    // The dialog while a draft is open, else null.
    SettingsModal* dialog() const { return dialog_; }
    SettingsTextField* field() const { return field_; }
    ModalActions* actions() const { return actions_; }
    // The error line while the draft has one, else null.
    QLabel* error() const { return error_; }

private:
    void follow();

    InviteModel& model_;
    QWidget& host_;
    QPointer<SettingsModal> dialog_;
    QPointer<SettingsTextField> field_;
    QPointer<ModalActions> actions_;
    QPointer<QLabel> error_;
    QPointer<QWidget> errorHolder_;
};

}  // namespace qiv
