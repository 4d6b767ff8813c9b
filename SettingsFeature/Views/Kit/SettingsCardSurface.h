#pragma once

class QWidget;

namespace qiv {

struct QivShadowStyle;

// The settings card surface under any view: a rounded rectangle of `radius`
// filled with the card colour behind the view's own drawing, and the card
// shadow around it, which the view's parent paints (a widget cannot draw
// beyond its own rectangle), so the parent must leave the shadow room. The
// view is otherwise unchanged; it may change parent later. Main thread.
void settingsCard(QWidget& view, double radius);

// Only the shadow, in `shadow`, for a view that draws its own surface.
void settingsCardShadow(QWidget& view, double radius, const QivShadowStyle& shadow);

}  // namespace qiv
