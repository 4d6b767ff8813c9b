#include "BrowserFeature/Views/Suggestions/AddressFieldActions.h"

#include "BrowserFeature/Views/Suggestions/BrowserSubmitter.h"
#include "CoreKit/Async/Spawn.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

namespace qiv {

AddressFieldActions::AddressFieldActions(AddressBarModel& model, AddressFieldSession& session,
                                         std::function<QString()> initialText, Sleeper& sleeper, QObject* parent)
    : QObject(parent), model_(model), session_(session), initialText_(std::move(initialText)), sleeper_(sleeper) {}

BrowserTextFieldActions AddressFieldActions::actions() {
    BrowserTextFieldActions actions;
    actions.onChange = [this](const QString& text) {
        // The field can hold the keyboard without editing: it got it with the
        // window's activation, or kept it after a submit that left the page
        // nothing to focus. The user's edit starts editing from what it made.
        if (!model_.state().isEditing) model_.beginEditing(text);
        model_.textDidChange(text);
        session_.preparePage();
    };
    actions.onSubmit = [this](BrowserTextFieldActions::SubmitKeys keys) { submit(keys); };
    actions.onMove = [this](int step) { return model_.moveSelection(step); };
    actions.onTab = [this] { return model_.completeSelection(); };
    actions.onEscape = [this] {
        if (model_.dismissSuggestions()) return true;
        model_.endEditing();
        session_.releaseFocusToPage();
        return true;
    };
    actions.onDeleteForward = [this] { return model_.deleteSelection(); };
    // A click into the field: typing is likely next.
    actions.onClickFocus = [this] { session_.preparePage(); };
    actions.onFocusChange = [this](bool focused) {
        if (focused) {
            model_.beginEditing(initialText_ ? initialText_() : QString());
        } else {
            endEditingLater();
        }
    };
    return actions;
}

void AddressFieldActions::submit(BrowserTextFieldActions::SubmitKeys keys) {
    if (keys.alt && !session_.isIncognito() && session_.canOpenIncognito()) {
        // The text as typed; a highlighted suggestion does not count here.
        const std::string text = model_.state().text.toStdString();
        model_.endEditing();
        session_.releaseFocusToPage();
        if (const auto target = session_.incognitoTarget(text)) session_.openInIncognito(*target);
        return;
    }
    // Nothing to submit keeps the field editing.
    if (const auto submission = model_.submission()) BrowserSubmitter::submit(*submission, session_, model_);
}

AddressFieldActions::~AddressFieldActions() {
    endEditing_.cancel();
}

void AddressFieldActions::endEditingLater() {
    endEditing_.cancel();
    endEditing_ = spawn([this](CancelToken token) -> QCoro::Task<void> {
        const auto alive = lifetime_.watch();
        co_await sleeper_.sleep(editingEndDelay, token);
        if (!alive) co_return;
        if (!model_.state().isEditing) co_return;
        // A text field with the keyboard again: the user is still typing.
        const auto* line = qobject_cast<const QLineEdit*>(QApplication::focusWidget());
        if (line && !line->isReadOnly()) co_return;
        model_.endEditing();
    });
}

}  // namespace qiv
