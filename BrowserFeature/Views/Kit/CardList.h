#pragma once

class QListView;

namespace qiv {

// What every list drawn inside one of the browser's cards shares: no frame,
// no sideways scrolling, smooth scrolling, one row selected at a time, no
// editing, reached with Tab (a click leaves the keyboard where it was), rows
// that follow the mouse, and the card's colour showing through.
void dressAsCardList(QListView& list);

}  // namespace qiv
