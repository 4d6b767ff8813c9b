#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QWidget;

namespace qiv {

// What the promotions ask of the desktop before they show: whether the
// application is in front and whether the user is typing. The main window's
// visibility comes from the shell's modal host. Main thread.
class PromotionProbes {
public:
    virtual ~PromotionProbes() = default;
    virtual bool isApplicationActive() const = 0;
    virtual bool isUserTyping() const = 0;
};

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
