#pragma once

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace qiv {

// The one dialog layout of the VPN prompts: a centred title and message over
// a primary button (Return), an optional secondary button (no key) and a
// cancel link (Escape). Holds no state; the actions are the model's. Main
// thread.
class SimpleDialog : public QWidget {
    Q_OBJECT

public:
    struct Action {
        QString label;
        std::function<void()> run;
    };

    SimpleDialog(const QString& title, const QString& message, Action primary, std::optional<Action> secondary,
                 Action cancel, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QString message() const { return message_; }
    QAbstractButton* primaryButton() const { return primary_; }
    QAbstractButton* secondaryButton() const { return secondary_; }
    QAbstractButton* cancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString title_;
    QString message_;
    QAbstractButton* primary_ = nullptr;
    QAbstractButton* secondary_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
};

}  // namespace qiv
