#pragma once

#include "VPNFeature/Presentation/AuthorizationGuidePage.h"
#include "VPNFeature/Presentation/AuthorizationGuideStep.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <QtWidgets/QAbstractButton>
class QBoxLayout;
class QLabel;
class QScrollArea;
class QShortcut;
class QStackedLayout;

namespace qiv {

class VPNConnectionModel;

// The content of the authorization guide's own window, 900 × 600: the
// numbered steps on the left and, on the right, the page's title,
// explanation, picture, hint and buttons, then the "why" link. The answers
// the user asks for take the picture's place, so nothing moves. Everything
// comes from the model and follows it; only `showsWhy` is the view's. Return
// presses the page's primary button and Escape its secondary one (none while
// a waiting row stands in for the primary). Main thread.
class AuthorizationGuideWindowView : public QWidget {
    Q_OBJECT

public:
    // Shows the installed application in the file manager, or runs its
    // argument (later) when no file manager answered.
    using RevealApp = std::function<void(std::function<void()> unanswered)>;

    // Without a file manager the page says where the program is, selectable, and what to do with it.
    AuthorizationGuideWindowView(VPNConnectionModel& model, RevealApp revealApp, QWidget* parent = nullptr);

    bool showsWhy() const { return showsWhy_; }
    AuthorizationGuidePage page() const { return *page_; }

    // What is shown, for tests: the primary button (none on a waiting page),
    // the secondary button, the waiting row (only on a waiting page), the
    // texts and the step rows.
    QAbstractButton* primaryButton() const { return primary_; }
    QAbstractButton* secondaryButton() const { return secondary_; }
    QWidget* waitingRow() const { return waitingRow_; }
    QAbstractButton* whyButton() const { return why_; }
    QString titleText() const;
    QString subtitleText() const;
    QString hintText() const;
    QString whyText() const;
    std::vector<QWidget*> stepRows() const;
    QWidget* illustration() const { return illustration_; }
    // The note shown when no file manager answered the reveal (standing in
    // for the hint, in the picture's place); hidden until then.
    QLabel* revealNote() const { return revealNote_; }
    // The area of the note and the explanation: in the picture's place while
    // either is shown; it scrolls only when they say more than it holds.
    QScrollArea* textsArea() const { return texts_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void rebuildSteps(const std::vector<AuthorizationGuideStep>& steps);
    void rebuildPage(AuthorizationGuidePage page);
    void setShowsWhy(bool shows);
    void setShowsRevealNote(bool shows);
    void fitTexts();

    VPNConnectionModel& model_;
    RevealApp revealApp_;
    bool showsWhy_ = false;
    std::optional<AuthorizationGuidePage> page_;
    std::vector<AuthorizationGuideStep> steps_;

    QBoxLayout* stepsLayout_ = nullptr;
    std::vector<QPointer<QWidget>> stepRows_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* illustrationSlot_ = nullptr;
    QPointer<QWidget> illustration_;
    QLabel* hint_ = nullptr;
    QWidget* actions_ = nullptr;
    QPointer<QAbstractButton> primary_;
    QPointer<QAbstractButton> secondary_;
    QPointer<QWidget> waitingRow_;
    QAbstractButton* why_ = nullptr;
    QLabel* whyText_ = nullptr;
    QLabel* revealNote_ = nullptr;
    QScrollArea* texts_ = nullptr;
    QStackedLayout* picturePlace_ = nullptr;
};

}  // namespace qiv
