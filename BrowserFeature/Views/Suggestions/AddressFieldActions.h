#pragma once

#include "BrowserFeature/Search/AddressBarModel.h"
#include "BrowserFeature/Views/Suggestions/AddressFieldSession.h"
#include "BrowserFeature/Views/Toolbar/BrowserTextField.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Spawn.h"

#include <QtCore/QObject>

#include <chrono>
#include <functional>

namespace qiv {

// Binds an address field to its address-bar model and session: edits and the
// key commands go to the model, Return through BrowserSubmitter, Alt+Return
// from a normal window to the incognito window with the text as typed. Losing
// the focus ends editing 0.35 s later on `sleeper`, unless a text field has
// the keyboard by then (the user came back, or moved to another field). An
// edit while not editing starts editing with the edited text.
// Model, session and sleeper must outlive it.
class AddressFieldActions : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds editingEndDelay{350};

    AddressFieldActions(AddressBarModel& model, AddressFieldSession& session, std::function<QString()> initialText,
                        Sleeper& sleeper, QObject* parent = nullptr);

    ~AddressFieldActions() override;

    BrowserTextFieldActions actions();

private:
    void submit(BrowserTextFieldActions::SubmitKeys keys);
    void endEditingLater();

    AddressBarModel& model_;
    AddressFieldSession& session_;
    std::function<QString()> initialText_;
    Sleeper& sleeper_;
    // The waiting end of editing: one at a time, called off when the actions go.
    TaskHandle endEditing_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
