#pragma once

#include "ShellFeature/State/ShellAccountSummary.h"

#include <QtWidgets/QAbstractButton>

namespace qiv {

// The account row at the expanded sidebar's foot, 203 × 46: the avatar, the
// display name and the status line when there is one, at the bottom left;
// the whole row takes the click. Main thread.
class SidebarUserRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit SidebarUserRow(ShellAccountSummary account, QWidget* parent = nullptr);

    const ShellAccountSummary& account() const { return account_; }
    void setAccount(ShellAccountSummary account);
    // The avatar's circle in the row.
    QRectF avatarRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShellAccountSummary account_;
};

}  // namespace qiv
