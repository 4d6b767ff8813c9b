#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Types.h"
#include "SettingsFeature/Promotions/PromotionOverlayContent.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace qiv {

// One promotion over the main window: a splash covering the whole space on
// the card colour with a skip countdown, or a pop-up card (at most 480 x 560,
// 20 clear of every edge) over a dimmed window. The header reads "广告" with
// the close control at its right edge; below come the title (at most two
// lines), the picture scaled to fit and, with a link, "查看详情". The close
// control, Escape and (pop-up only) a click on the dimmed backdrop call
// `dismiss`; the link button calls `open`. The view never removes itself,
// and the countdown stops at 0 without dismissing. It fills its parent (also
// inside the shell's modal layer, which lays it out at its size hint). Main
// thread.
class PromotionOverlayView : public QWidget {
    Q_OBJECT

public:
    using Content = PromotionOverlayContent;

    static constexpr int popupMaxWidth = 480;
    static constexpr int popupMaxHeight = 560;
    static constexpr int popupInset = 20;
    static constexpr int cardPadding = 24;
    static constexpr int itemSpacing = 16;
    static constexpr int popupRadius = 24;
    static constexpr double backdropOpacity = 0.35;

    // The countdown reads `clock` once a second on `sleeper`; both must outlive the view.
    PromotionOverlayView(Content content, const Clock& clock, Sleeper& sleeper, QWidget* parent = nullptr);

    // The card in a space of `space`: the whole space for a splash.
    static QSize cardSize(QSize space, bool splash);
    // Whole seconds from `now` to `deadline`, rounded up, never below 0.
    static qint64 secondsLeft(Date now, Date deadline);
    // "跳过 5s" for a splash, "关闭" for a pop-up.
    static QString closeText(bool splash, qint64 secondsLeft);

    QRect cardRect() const;
    QWidget* card() const { return card_; }
    QAbstractButton* closeButton() const { return close_; }
    QAbstractButton* linkButton() const { return link_; }
    QLabel* titleLabel() const { return title_; }
    QWidget* picture() const { return picture_; }
    bool isSplash() const { return content_.splash; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    void place();
    void watchParent();
    void dismiss();

    Content content_;
    const Clock& clock_;
    QWidget* card_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* picture_ = nullptr;
    QAbstractButton* close_ = nullptr;
    QAbstractButton* link_ = nullptr;
    QPointer<QWidget> watchedParent_;
    bool pressedOnBackdrop_ = false;
};

}  // namespace qiv
