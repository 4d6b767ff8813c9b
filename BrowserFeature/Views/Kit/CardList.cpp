#include "BrowserFeature/Views/Kit/CardList.h"

#include <QtGui/QPalette>
#include <QtWidgets/QListView>

namespace qiv {

void dressAsCardList(QListView& list) {
    list.setFrameShape(QFrame::NoFrame);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setFocusPolicy(Qt::TabFocus);
    list.setMouseTracking(true);
    list.setAutoFillBackground(false);
    list.viewport()->setAutoFillBackground(false);
    QPalette colours = list.palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    list.setPalette(colours);
}

}  // namespace qiv
