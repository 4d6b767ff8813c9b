#pragma once

#include "ShellFeature/State/ShellAccountSummary.h"

#include <QtWidgets/QAbstractButton>

namespace qiv {

// The account's round button at the collapsed sidebar's foot, 34 × 34; only
// the circle takes the click; its tooltip is the display name. Main thread.
class CollapsedAvatarButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CollapsedAvatarButton(ShellAccountSummary account, QWidget* parent = nullptr);

    const ShellAccountSummary& account() const { return account_; }
    void setAccount(ShellAccountSummary account);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    ShellAccountSummary account_;
};

}  // namespace qiv
