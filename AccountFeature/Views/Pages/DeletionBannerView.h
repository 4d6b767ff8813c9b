#pragma once

#include "AccountFeature/Center/AccountClosureModel.h"

#include <QtWidgets/QWidget>

#include <functional>

namespace qiv {

// The 40-high banner of an account deletion whose outcome is not known yet:
// a spinner while it is being confirmed; once that stopped without a result,
// the message and "重新确认", which calls `retry`.
class DeletionBannerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int bannerHeight = 40;
    DeletionBannerView(AccountClosureModel::DeletionBanner banner, std::function<void()> retry,
                       QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qiv
