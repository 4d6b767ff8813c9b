#pragma once

#include "SettingsFeature/About/AboutModel.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <optional>

class QWidget;

namespace qiv {

class SettingsModal;

// Shows the about model's prompt as a settings modal over the host: the
// optional update, the release notes or the diagnostics report. Nothing
// while there is no prompt. A child of the host; the model must outlive it.
class AboutPromptOverlay : public QObject {
    Q_OBJECT

public:
    static constexpr int notesTop = 12;
    static constexpr int notesMaximumHeight = 320;
    static constexpr int reportTop = 14;
    static constexpr int reportPadding = 12;

    AboutPromptOverlay(AboutModel& model, QWidget& host);
    ~AboutPromptOverlay() override;

    // The modal while a prompt is shown.
    SettingsModal* dialog() const { return dialog_; }

private:
    void follow();
    SettingsModal* make(const AboutModel::Prompt& prompt);

    AboutModel& model_;
    QWidget& host_;
    QPointer<SettingsModal> dialog_;
    std::optional<AboutModel::Prompt> shownPrompt_;
};

}  // namespace qiv
