#include "TestSupport/Gui/Screenshot.h"

#include "TestSupport/Patience.h"

#include <QtCore/QAbstractAnimation>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <vector>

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
    if (!QTest::qWaitForWindowExposed(&widget, test::patienceMs)) return {};
    // The picture shows where things settle: a fade under way is run to its end.
    std::vector<QPointer<QAbstractAnimation>> running;
    for (auto* animation : widget.findChildren<QAbstractAnimation*>())
        if (animation->state() == QAbstractAnimation::Running && animation->totalDuration() > 0)
            running.emplace_back(animation);
    for (const auto& animation : running)
        if (animation) animation->setCurrentTime(animation->totalDuration());
    QApplication::processEvents();
    const QImage grab = widget.grab().toImage();
    grab.save(screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return grab;
}

}  // namespace qiv
