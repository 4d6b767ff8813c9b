#pragma once

#include <QtCore/QStringList>

class QWidget;

namespace qiv::test {

// The enabled, visible controls of `overlay`'s window (buttons, fields,
// choices, sliders, editable texts) whose shown part lies under `overlay`,
// each as its class and its text, accessible name or object name. Parts
// clipped away by a parent (scrolled out of view) do not count; the overlay's
// own children do not either. Empty when the overlay covers none; an overlay
// that is not visible gives one entry saying so, so the check fails.
QStringList controlsCoveredBy(const QWidget& overlay);

}  // namespace qiv::test
