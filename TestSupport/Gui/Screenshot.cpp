#include "TestSupport/Gui/Screenshot.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace qiv {

QString screenshotFolder() {
    const QString folder = QStringLiteral(QIV_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    return folder;
}

QImage showAndGrab(QWidget& widget, const QString& name) {
    if (widget.size().isEmpty() || !widget.testAttribute(Qt::WA_Resized)) {
        const QSize hint = widget.sizeHint();
        if (hint.isValid()) widget.resize(hint);
    }
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget)) return {};
    QApplication::processEvents();
    const QImage grab = widget.grab().toImage();
    grab.save(screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return grab;
}

}  // namespace qiv
