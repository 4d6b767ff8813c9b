#include "BrowserFeature/Views/Incognito/IncognitoWindow.h"

#include "BrowserFeature/Texts/BrowserStrings.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QVBoxLayout>

namespace qiv {

IncognitoWindow::IncognitoWindow(BrowserPageView::Dependencies dependencies, QWidget* parent)
    : QWidget(parent, Qt::Window),
      page_(new BrowserPageView(dependencies, BrowserPageView::Chrome::Window, this)) {
    setWindowTitle(BrowserStrings::incognitoWindowTitle());
    setMinimumSize(minimumWidth, minimumHeight);
    resize(defaultWidth, defaultHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(page_);
}

void IncognitoWindow::centre() {
    const QScreen* shown = screen();
    if (!shown) return;
    QRect frame(QPoint(), size());
    frame.moveCenter(shown->availableGeometry().center());
    move(frame.topLeft());
}

void IncognitoWindow::closeEvent(QCloseEvent* event) {
    // The hook may end the session, clear itself and schedule this window's
    // deletion: it runs from a copy.
    if (const auto onClose = onClose_) onClose();
    event->accept();
}

void IncognitoWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), page_->palette().chromeBackground.color());
}

}  // namespace qiv
