#pragma once

#include "SettingsFeature/Promotions/PromotionProbes.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QWidget;

namespace qiv {

// The application's state and the browser's reading of the focus widget,
// except that an empty single-line field counts only once keys or an input
// method reached it since it took the keyboard: the new-tab page gives its
// search field the keyboard at once, and nobody is typing into it yet.
class SystemPromotionProbes final : public QObject, public PromotionProbes {
    Q_OBJECT

public:
    explicit SystemPromotionProbes(QObject* parent = nullptr);

    bool isApplicationActive() const override;
    bool isUserTyping() const override;

    // `typedInto`: the field keys or an input method last reached, if it still has the keyboard.
    static bool isTyping(const QWidget* focus, const QObject* typedInto);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QObject> typedInto_;
};

}  // namespace qiv
