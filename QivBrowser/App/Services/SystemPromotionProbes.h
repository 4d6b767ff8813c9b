#pragma once

#include "SettingsFeature/Promotions/PromotionProbes.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <optional>
#include <vector>

class QWidget;

namespace qiv {

// The application's state and the browser's reading of the focus widget,
// except that an empty single-line field counts only once keys or an input
// method reached it since it took the keyboard: the new-tab page gives its
// search field the keyboard at once, and nobody is typing into it yet.
// Watches every key and click of the application for the time of the last
// one (on `clock`'s uptime) and for the fields typed into: such a field holds
// unsent text while it is shown, editable and not empty, until Enter sends
// it or the program puts other text in it. A layer (as QivModalLayer counts
// them) leaves the screen when it is hidden or deleted while shown. `clock`
// must outlive it.
class SystemPromotionProbes final : public QObject, public PromotionProbes {
    Q_OBJECT

public:
    explicit SystemPromotionProbes(const Clock& clock, QObject* parent = nullptr);

    bool isApplicationActive() const override;
    bool isUserTyping() const override;
    bool showsModalLayer() const override;
    bool holdsUnsentText() const override;
    std::optional<Nanoseconds> sinceLastInput() const override;
    std::optional<Nanoseconds> sinceLayerGone() const override;

    // `typedInto`: the field keys or an input method last reached, if it still has the keyboard.
    static bool isTyping(const QWidget* focus, const QObject* typedInto);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Typed {
        QPointer<QWidget> field;
        // A single-line field's text as the user last edited it.
        std::optional<QString> edited;
    };

    void noteTyped(QWidget* field, bool sent);
    void noteEdited(const QString& text);
    void forgetGone() const;
    void noteLayerGone();

    const Clock& clock_;
    QPointer<QObject> typedInto_;
    std::optional<Nanoseconds> lastInputAt_;
    std::optional<Nanoseconds> layerGoneAt_;
    mutable std::vector<Typed> typed_;
};

}  // namespace qiv
