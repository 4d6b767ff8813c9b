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
// What of `overlay`'s window a reader loses under it: the visible labels
// whose text (where their alignment draws it) lies under it, the rows in
// sight of lists and tables, widgets marked as drawing text of their own,
// and controls whether enabled or not, but of a control marked as a frame
// only what it holds. Same rules for clipping, children and an overlay not
// on screen.
QStringList contentCoveredBy(const QWidget& overlay);

}  // namespace qiv::test
