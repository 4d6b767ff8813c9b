#pragma once

#include "BrowserFeature/Views/Window/BrowserPageView.h"

#include <QtWidgets/QWidget>

#include <functional>

namespace qiv {

// The incognito window: a top-level window of its own, 1100×760 and at least
// 720×480, titled "无痕窗口", filled by a browser window root with the `window`
// chrome over the incognito session, and so in the incognito palette. A close
// asked of the window (its close button, the window manager) is reported to
// `onClose` before the window hides. The session and the clock must outlive it.
class IncognitoWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int defaultWidth = 1100;
    static constexpr int defaultHeight = 760;
    static constexpr int minimumWidth = 720;
    static constexpr int minimumHeight = 480;

    explicit IncognitoWindow(BrowserPageView::Dependencies dependencies, QWidget* parent = nullptr);

    BrowserPageView* pageView() const { return page_; }
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }
    // Puts the window in the middle of the screen it is on.
    void centre();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    BrowserPageView* page_;
    std::function<void()> onClose_;
};

}  // namespace qiv
