#include "SettingsFeature/Views/Kit/SettingsScrollArea.h"

#include <QtWidgets/QScrollArea>

namespace qiv {

void dressSettingsScrollArea(QScrollArea& area, QWidget* content) {
    area.setFrameShape(QFrame::NoFrame);
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setAutoFillBackground(false);
    area.viewport()->setAutoFillBackground(false);
    area.setWidget(content);
    // setWidget() turns the content's fill on; what lies beneath shows through.
    content->setAutoFillBackground(false);
}

QScrollArea* makeSettingsScrollArea(QWidget* content) {
    auto* area = new QScrollArea;
    dressSettingsScrollArea(*area, content);
    return area;
}

}  // namespace qiv
