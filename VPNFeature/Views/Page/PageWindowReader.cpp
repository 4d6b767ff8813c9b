#include "VPNFeature/Views/Page/PageWindowReader.h"

#include "VPNFeature/Views/Page/TopLevelPageWindow.h"

#include <QtCore/QEvent>
#include <QtWidgets/QWidget>

namespace qiv {

PageWindowReader::PageWindowReader(QWidget* page, std::function<void(VPNPageWindow*)> onChange)
    : QObject(page), page_(page), onChange_(std::move(onChange)) {
    page_->installEventFilter(this);
}

void PageWindowReader::read() {
    onChange_(TopLevelPageWindow::of(page_->window()));
}

bool PageWindowReader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page_ && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) read();
    return QObject::eventFilter(watched, event);
}

}  // namespace qiv
