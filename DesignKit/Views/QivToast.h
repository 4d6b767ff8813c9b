#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Tokens/QivTextStyle.h"

#include <QtCore/QMargins>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace qiv {

// How a toast capsule looks: the text style, whether a long text wraps
// within the width offered, and the opacity of its dark fill.
struct QivToastStyle {
    QivTextStyle text;
    bool wraps = false;
    double fillOpacity = 1;

    // Body text on one line, fill at 0.92: the account and VPN toasts.
    static QivToastStyle notice();
    // Label-medium text that wraps, fill at 0.88: the settings toasts.
    static QivToastStyle settings();
};

// One short message in a dark capsule: the text in the on-primary colour,
// padded 18 by 10, on the primary text colour at the style's opacity. Static
// text for accessibility; clicks pass through. Placing it and taking it away
// is its owner's business (QivToastOverlay). Main thread.
class QivToast : public QWidget {
    Q_OBJECT

public:
    static constexpr double horizontalPadding = 18;
    static constexpr double verticalPadding = 10;

    explicit QivToast(QString text, QivToastStyle style = QivToastStyle::notice(), QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(QString text);
    const QivToastStyle& toastStyle() const { return style_; }

    // The text on one line.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Its size when at most `maximumWidth` wide: a wrapping style breaks the
    // text into lines there; one that does not keeps the line whole.
    QSize sizeFor(int maximumWidth) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QivToastStyle style_;
};

class QivToastOverlay;

// The toasts of one window: one is on screen at a time, in the order asked
// for; a later overlay's toast waits until the shown one has ended. An
// overlay's own new text replaces its shown one (QivToastOverlay). Lives as
// a child of the window; made on first use. Main thread.
class QivToastQueue : public QObject {
    Q_OBJECT

public:
    // The queue of the window `widget` stands in now.
    static QivToastQueue& of(QWidget& widget);

    // The overlay whose toast is on screen; null when none.
    QivToastOverlay* current() const { return current_; }
    // True when `overlay` may show now; else it waits for its turn.
    bool request(QivToastOverlay& overlay);
    // `overlay` shows nothing any more (or no longer waits): the next turn.
    void release(QivToastOverlay& overlay);

private:
    explicit QivToastQueue(QWidget& window);

    QPointer<QivToastOverlay> current_;
    std::deque<QPointer<QivToastOverlay>> waiting_;
};

// Shows its owner's toast text as a QivToast over a host widget, centred at
// the bottom of the host's rectangle less `inset`, its bottom edge
// `bottomGap` above that area's bottom, and ends it after 3 seconds on the
// sleeper. Where that place would cover the host's content (a control, a
// label's text, a list's rows in sight, a widget marked as text; of a control
// marked as a frame only what it holds), the toast goes lower into the gap
// below it, else rises until it clears everything by `controlClearance`
// (moving aside to a clear place beside it, an empty column, before it rises
// past the middle); where no clear place is left it sits over the area's
// bottom edge, above everything. The owner keeps the text and clears it in `ended`:
// - Elapsed: the 3 seconds ran out. The capsule stays until the owner
//   clears the text (or sets another one, which then starts afresh);
// - Replaced: a different text took its place while it ran (the new one
//   gets its own 3 seconds); the same text again changes nothing;
// - Removed: the text went (or the overlay did) before its time ran out.
// While another overlay of the window shows its toast, this one waits and
// its 3 seconds start when its turn comes. What the host being hidden does
// is `whileHidden`. A child of the host; the sleeper must outlive it. Main
// thread.
class QivToastOverlay : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds duration{3};
    static constexpr int controlClearance = 8;
    static constexpr const char* textMark = "qivToastText";
    static constexpr const char* frameMark = "qivToastFrame";

    enum class Ending { Elapsed, Replaced, Removed };
    enum class WhileHidden {
        Runs,  // the toast and its time go on as if shown
        Ends,  // hiding ends it as Removed and forgets the text
        Waits  // hiding stops its time; shown again it gets a full 3 seconds
    };
    struct Options {
        QMargins inset;
        int bottomGap = 44;
        WhileHidden whileHidden = WhileHidden::Runs;
    };
    using Ended = std::function<void(const QString& text, Ending ending)>;

    QivToastOverlay(QWidget& host, Sleeper& sleeper, QivToastStyle style, Options options, Ended ended);
    // An overlay whose owner clears its text in `consume` once the toast's
    // time is over or the toast went before it; a replaced text's time ends
    // without a word, as the new text's takes over. Over the whole host.
    static QivToastOverlay* consuming(QWidget& host, Sleeper& sleeper, QivToastStyle style,
                                      std::function<void()> consume);
    ~QivToastOverlay() override;

    void setText(const std::optional<QString>& text);
    const std::optional<QString>& text() const { return text_; }
    // The capsule while a text is on screen, else null.
    QivToast* view() const { return view_; }

    // Where a capsule of `size` goes in `area`, centred and clear of
    // `content` by `controlClearance`: its bottom `bottomGap` above the area's
    // bottom; else `controlClearance` above it; else raised above what it
    // would cover while it stays in the area's lower half; else aside, in the
    // lowest band of the lower half with room, centred in the gap nearest the
    // centre line; else raised higher; else aside higher up; else, with no
    // clear place, `controlClearance` above the area's bottom whatever it
    // covers.
    static QRect placement(const QRect& area, QSize size, int bottomGap, const std::vector<QRect>& content);
    // The visible parts of what a toast must leave readable inside `host`, in
    // its coordinates: controls (disabled ones too), the text of labels, the
    // rows in sight of lists and tables, and widgets marked as text;
    // `except` and its children left out. Of a control marked as a frame
    // only what it holds counts, unless `framesToo`.
    static std::vector<QRect> contentIn(const QWidget& host, const QWidget* except, bool framesToo = false);
    // A widget that draws text of its own (not through labels) counts as text.
    static void markAsText(QWidget& widget);
    // A control whose own face carries nothing to read (a row whose texts
    // and buttons are widgets of their own): only those count, and the toast,
    // which takes no click, may lie over the rest of it.
    static void markAsFrame(QWidget& widget);
    // Another owner's hook; none stops the reports (an owner going away).
    void setEnded(Ended ended) { ended_ = std::move(ended); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class QivToastQueue;
    enum class Phase { None, Waiting, Running, Spent };

    // The queue gave this overlay its turn.
    void start();
    void stop();
    void leaveQueue();
    bool hostShown() const;
    void tryToShow();
    void place();
    void report(const QString& text, Ending ending);

    QWidget& host_;
    Sleeper& sleeper_;
    QivToastStyle style_;
    Options options_;
    Ended ended_;
    std::optional<QString> text_;
    Phase phase_ = Phase::None;
    QPointer<QivToast> view_;
    bool placeQueued_ = false;
    QPointer<QivToastQueue> queue_;
    TaskHandle wait_;
};

}  // namespace qiv
