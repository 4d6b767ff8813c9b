#pragma once

#include <QtCore/QString>

#include <functional>
#include <optional>

class QMessageBox;

namespace qiv {

// A notice of the application in a message box of its own, with no parent
// window: information under the application's name, shown without waiting
// (answered by a signal, no nested event loop), brought forward, and gone
// once answered. Main thread.
class SystemNotice {
public:
    // A confirming button, the default, that runs `onConfirm`, and a
    // dismissing one beside it.
    struct Choice {
        QString confirm;
        QString dismiss;
        std::function<void()> onConfirm;
    };

    // `text` (the informative line) may be empty; without a choice the one
    // button is "好".
    static QMessageBox* show(const QString& objectName, const QString& title, const QString& text,
                             std::optional<Choice> choice = std::nullopt);
};

}  // namespace qiv
