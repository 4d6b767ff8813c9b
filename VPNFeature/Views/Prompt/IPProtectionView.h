#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace qiv {

class StatusPillView;
class QivButton;
class VPNConnectionModel;

// How the connection hides the user's real IP: a status pill, the exit IP,
// line and range rows, a note by scope and one button, "好的" while connected
// and "立即连接" otherwise (disabled while disconnecting or rate-limited). The
// button closes the prompt and then, when it connects, toggles the
// connection; Return presses it and Escape only closes. Follows the model.
// Main thread.
class IPProtectionView : public QWidget {
    Q_OBJECT

public:
    explicit IPProtectionView(VPNConnectionModel& model, QWidget* parent = nullptr);

    // What is shown, for tests.
    QString pillText() const;
    QString rowValue(const QString& label) const;
    QString noteText() const;
    QivButton* button() const { return button_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void press();
    void dismiss();

    VPNConnectionModel& model_;
    StatusPillView* pill_ = nullptr;
    QWidget* box_ = nullptr;
    QLabel* exitIP_ = nullptr;
    QLabel* line_ = nullptr;
    QLabel* range_ = nullptr;
    QLabel* note_ = nullptr;
    QivButton* button_ = nullptr;
};

}  // namespace qiv
