#pragma once

class QScrollArea;
class QWidget;

namespace qiv {

// Sets `area` up as the settings screens scroll: no frame, no indicators,
// the content as wide as the area, and nothing filled, so the card or page
// beneath shows through. Then puts `content` in it.
void dressSettingsScrollArea(QScrollArea& area, QWidget* content);

// A new vertical scroll area dressed as above around `content`.
QScrollArea* makeSettingsScrollArea(QWidget* content);

}  // namespace qiv
