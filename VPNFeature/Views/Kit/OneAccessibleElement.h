#pragma once

class QAbstractButton;

namespace qiv {

// Makes a button built of child widgets one element for accessibility: its
// accessible name and its press, with none of its children exposed.
void makeOneAccessibleElement(QAbstractButton& button);

}  // namespace qiv
