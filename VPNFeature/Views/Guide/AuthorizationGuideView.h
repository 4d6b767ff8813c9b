#pragma once

#include "VPNFeature/Presentation/AuthorizationGuidePage.h"
#include "VPNFeature/Presentation/AuthorizationGuideStep.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>
#include <vector>

#include <QtWidgets/QAbstractButton>
class QBoxLayout;
class QLabel;

namespace qiv {

class VPNConnectionModel;

// The authorization guide inside the main window's prompt layer, 380 high:
// the numbered steps in a 220-wide column and the page's title, explanation,
// hint and buttons beside it. Everything comes from the model and follows
// it. Return presses the default button ("去授权") where the page has one,
// Escape the cancel button ("暂不" or "取消"). Main thread.
class AuthorizationGuideView : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelHeight = 380;
    static constexpr int stepsWidth = 220;

    explicit AuthorizationGuideView(VPNConnectionModel& model, QWidget* parent = nullptr);

    // What is shown, for tests.
    QAbstractButton* defaultButton() const { return default_; }
    QAbstractButton* cancelButton() const { return cancel_; }
    QString titleText() const;
    QString messageText() const;
    QString hintText() const;
    QLabel* hintLabel() const { return hint_; }
    std::vector<QWidget*> stepRows() const;
    QStringList buttonTexts() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void rebuildSteps(const std::vector<AuthorizationGuideStep>& steps);
    void rebuildButtons(AuthorizationGuidePage page);

    VPNConnectionModel& model_;
    std::optional<AuthorizationGuidePage> page_;
    std::vector<AuthorizationGuideStep> steps_;
    QBoxLayout* stepsLayout_ = nullptr;
    std::vector<QPointer<QWidget>> stepRows_;
    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* hint_ = nullptr;
    std::optional<bool> hintIsBrand_;
    QWidget* buttons_ = nullptr;
    QPointer<QAbstractButton> default_;
    QPointer<QAbstractButton> cancel_;
};

}  // namespace qiv
