#include "QivBrowser/App/Services/SystemPromotionProbes.h"

#include "BrowserFeature/Views/Toolbar/BrowserTextInputState.h"

#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

namespace qiv {

SystemPromotionProbes::SystemPromotionProbes(QObject* parent) : QObject(parent) {
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

bool SystemPromotionProbes::isApplicationActive() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool SystemPromotionProbes::isUserTyping() const {
    return isTyping(QApplication::focusWidget(), typedInto_);
}

bool SystemPromotionProbes::isTyping(const QWidget* focus, const QObject* typedInto) {
    if (const auto* line = qobject_cast<const QLineEdit*>(focus); line && line->text().isEmpty()) {
        return !line->isReadOnly() && line == typedInto;
    }
    return BrowserTextInputState::isTyping(focus);
}

bool SystemPromotionProbes::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
            // Pinyin being composed leaves the field empty until a candidate is chosen.
            if (qobject_cast<QLineEdit*>(watched)) typedInto_ = watched;
            break;
        case QEvent::FocusOut:
            if (watched == typedInto_) typedInto_ = nullptr;
            break;
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qiv
