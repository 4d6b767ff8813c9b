#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/Spawn.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace qiv {

// One message as a dark capsule: label-medium on-primary text, wrapping,
// padded 18 by 10, on the primary text colour at 0.88 opacity. Static text
// for accessibility.
class SettingsToastView : public QWidget {
    Q_OBJECT

public:
    explicit SettingsToastView(const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    // Its size when at most `maximumWidth` wide.
    QSize sizeFor(int maximumWidth) const;

    static constexpr double horizontalPadding = 18;
    static constexpr double verticalPadding = 10;
    static constexpr double fillOpacity = 0.88;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// Shows its owner's toast text over a host widget: the capsule centred at the
// bottom, its bottom edge 44 points above the host's, and tells the owner
// after 3 seconds on the sleeper (`consume`), where the owner clears the text.
// A different text cancels the running wait without consuming and starts its
// own; the same text again changes nothing; a removed text (or the overlay
// going) ends the wait and consumes at once. No animation. A child of the
// host; the sleeper must outlive it. Main thread.
class ToastOverlay : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds duration{3};

    ToastOverlay(QWidget& host, Sleeper& sleeper, std::function<void()> consume);
    ~ToastOverlay() override;

    void setText(const std::optional<QString>& text);
    const std::optional<QString>& text() const { return text_; }
    // The capsule while a text is shown, else null.
    SettingsToastView* view() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void consumeNow();

    QWidget& host_;
    Sleeper& sleeper_;
    std::function<void()> consume_;
    std::optional<QString> text_;
    QPointer<SettingsToastView> view_;
    TaskHandle wait_;
    // The shown text's 3 seconds are still running.
    bool waiting_ = false;
};

}  // namespace qiv
