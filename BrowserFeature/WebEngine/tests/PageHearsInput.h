#pragma once

#include "TestSupport/Patience.h"
#include "TestSupport/WaitOnEvents.h"

#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtTest/QTest>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWidgets/QWidget>

#include <memory>

namespace qiv::test {

// The input widget of a shown page's view once the page hears the mouse, or
// null: the engine drops input that comes before the page's first frame, so a
// click right after the load may never reach the page. Moves the pointer over
// the view until a move reaches the document.
inline QWidget* inputOnceThePageHearsIt(QWebEnginePage& page, QWidget& view) {
    if (!QTest::qWaitForWindowExposed(&view, patienceMs)) return nullptr;
    QWidget* input = view.focusProxy();
    if (!input) return nullptr;
    auto heard = std::make_shared<bool>(false);
    auto asking = std::make_shared<bool>(false);
    page.runJavaScript(QStringLiteral("window.qivHeard = false;"
                                      "addEventListener('mousemove', () => { window.qivHeard = true; }, {once: true}); 0"));
    int moves = 0;
    const bool reached = waitOnEvents(
        [&] {
            if (*heard) return true;
            if (!*asking) {
                *asking = true;
                QTest::mouseMove(input, QPoint(5 + ++moves % 2, 5));
                page.runJavaScript(QStringLiteral("window.qivHeard === true"), [heard, asking](const QVariant& value) {
                    *heard = value.toBool();
                    *asking = false;
                });
            }
            return false;
        },
        patienceMs);
    return reached ? input : nullptr;
}

}  // namespace qiv::test
