#pragma once

class QPropertyAnimation;
class QVariantAnimation;
class QWidget;

// The opacity transition a layer comes and goes with (a modal card over its
// page): in over `milliseconds`, easing out, and out as a still of the layer
// that fades where it was. Main thread.
namespace qiv::QivFade {

inline constexpr int milliseconds = 150;

// Fades `widget` in from transparent to full opacity. The opacity effect is
// removed when the fade ends, so the widget then draws as itself. The
// animation is a child of the widget (it goes with it) and already running.
QPropertyAnimation* in(QWidget& widget, int duration = milliseconds);

// Lays a still of `leaving`, as it is drawn now, over the same place of
// `stays` (an ancestor that stays shown) and fades it out; the still takes no
// input (its object name is "qivFadingStill") and is gone when the fade ends. The caller hides or deletes `leaving`
// at once: input and focus come back without delay. Returns the running
// animation, a child of the still; null when `leaving` is not shown.
QVariantAnimation* outStill(QWidget& leaving, QWidget& stays, int duration = milliseconds);

}  // namespace qiv::QivFade
