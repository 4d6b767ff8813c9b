#pragma once

#include "BrowserFeature/Search/BrowserSecurityState.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "BrowserFeature/Views/Toolbar/InsecureSiteDetail.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace qiv {

// The active page's security at the start of the address field: nothing for
// internal or empty pages, a grey lock for a secure page, and an orange
// "不安全" badge for an insecure one, which opens a warning under itself when
// clicked and closes it on the next click. The warning goes when the state
// changes or the indicator is hidden (editing began), and an indicator shown
// again starts with it closed. The palette must outlive it.
class SecurityIndicator : public QWidget {
    Q_OBJECT

public:
    explicit SecurityIndicator(const BrowserPalette& palette, QWidget* parent = nullptr);

    BrowserSecurityState state() const { return state_; }
    void setState(BrowserSecurityState state);
    // The insecure-site warning while it is open.
    InsecureSiteDetail* detail() const { return detail_; }
    bool showsDetail() const { return detail_ && detail_->isVisible(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int detailWidth = InsecureSiteDetail::bubbleWidth;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void toggleDetail();
    void closeDetail();

    const BrowserPalette& palette_;
    BrowserSecurityState state_ = BrowserSecurityState::None;
    QPointer<InsecureSiteDetail> detail_;
    bool pressed_ = false;
};

}  // namespace qiv
