#include "SettingsFeature/Views/About/AboutPromptOverlay.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/PageKeys.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/About/AboutViewParts.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"
#include "SettingsFeature/Views/Kit/SettingsModal.h"

#include "CoreKit/Async/Spawn.h"

#include <QtGui/QFontMetrics>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <limits>

namespace qiv {

namespace {
constexpr int aboutPromptReportRadius = 12;
}

AboutPromptOverlay::AboutPromptOverlay(AboutModel& model, QWidget& host)
    : QObject(&host), model_(model), host_(host) {
    follow();
    connect(&model_, &AboutModel::changed, this, &AboutPromptOverlay::follow);
}

AboutPromptOverlay::~AboutPromptOverlay() {
    disconnect(&model_, nullptr, this, nullptr);
}

void AboutPromptOverlay::follow() {
    const std::optional<AboutModel::Prompt>& prompt = model_.prompt();
    if (dialog_ && prompt != shownPrompt_) {
        dialog_->leave();
        dialog_->setParent(nullptr);
        dialog_ = nullptr;
    }
    shownPrompt_ = prompt;
    if (!prompt) return;
    if (!dialog_) {
        dialog_ = make(*prompt);
        dialog_->show();
        dialog_->raise();
    }
    if (auto* actions = dialog_->findChild<ModalActions*>()) {
        if (prompt->kind == AboutModel::Prompt::Kind::Diagnostics) {
            actions->confirmButton()->setText(model_.submitting() ? SettingsStrings::diagnosticsSubmitting()
                                                                  : SettingsStrings::diagnosticsConfirm());
            actions->confirmButton()->updateGeometry();
            actions->setConfirmEnabled(!model_.submitting());
        }
    }
}

SettingsModal* AboutPromptOverlay::make(const AboutModel::Prompt& prompt) {
    QPointer<AboutModel> model(&model_);
    const auto dismiss = [model] {
        if (model) model->dismissPrompt();
    };
    QList<QWidget*> blocks;
    QString name;
    switch (prompt.kind) {
        case AboutModel::Prompt::Kind::OptionalUpdate:
            name = QStringLiteral("aboutUpdatePrompt");
            blocks = {new ModalHeader(SettingsStrings::updateAvailable(prompt.text), SettingsStrings::g02Body()),
                      new ModalActions(SettingsStrings::g02Dismiss(), SettingsStrings::g02Confirm(), true, dismiss,
                                       [model] {
                                           if (model) model->confirmUpdate();
                                       })};
            break;
        case AboutModel::Prompt::Kind::ReleaseNotes: {
            name = QStringLiteral("aboutNotesPrompt");
            const int width = int(SettingsMetrics::modalWidth) - 2 * SettingsModal::padding;
            QLabel* notes = makeAboutSelectableLabel(prompt.text, nullptr);
            notes->setObjectName(QStringLiteral("aboutNotesText"));
            QWidget* area = nullptr;
            const QRect natural = QFontMetrics(notes->font()).boundingRect(
                QRect(0, 0, width, std::numeric_limits<int>::max() / 2), Qt::TextWordWrap, prompt.text);
            if (natural.height() > notesMaximumHeight) {
                auto* scroll = makeAboutScrollArea(notes, true);
                scroll->setFixedHeight(notesMaximumHeight);
                scroll->setObjectName(QStringLiteral("aboutNotesScroll"));
                area = scroll;
            } else {
                area = notes;
            }
            auto* holder = new QWidget;
            auto* stack = new QVBoxLayout(holder);
            stack->setContentsMargins(0, notesTop, 0, 0);
            stack->addWidget(area);
            auto* closeRow = new QWidget;
            auto* closeLine = new QVBoxLayout(closeRow);
            closeLine->setContentsMargins(0, ModalActions::top, 0, 0);
            auto* close = new SettingsButton(
                SettingsStrings::close(),
                SettingsButtonStyle::gradient(ModalActions::buttonHeight, ModalActions::buttonRadius,
                                              QivTypography::bodyMedium),
                closeRow);
            close->setObjectName(QStringLiteral("aboutNotesClose"));
            QObject::connect(close, &QAbstractButton::clicked, closeRow, dismiss);
            closeLine->addWidget(close);
            auto* keys = new PageKeys(*closeRow);
            keys->add(QKeySequence(Qt::Key_Return), dismiss);
            keys->add(QKeySequence(Qt::Key_Enter), dismiss);
            blocks = {new ModalHeader(SettingsStrings::releaseNotes(), std::nullopt), holder, closeRow};
            break;
        }
        case AboutModel::Prompt::Kind::Diagnostics: {
            name = QStringLiteral("aboutDiagnosticsPrompt");
            auto* holder = new QWidget;
            auto* stack = new QVBoxLayout(holder);
            stack->setContentsMargins(0, reportTop, 0, 0);
            auto* surface = new AboutSurface(QivColors::Background::page, aboutPromptReportRadius, holder);
            auto* inner = new QVBoxLayout(surface);
            inner->setContentsMargins(reportPadding, reportPadding, reportPadding, reportPadding);
            QLabel* report = makeAboutSelectableLabel(prompt.text, surface, true);
            report->setObjectName(QStringLiteral("aboutReportText"));
            inner->addWidget(report);
            stack->addWidget(surface);
            blocks = {new ModalHeader(SettingsStrings::diagnosticsTitle(), SettingsStrings::diagnosticsBody()), holder,
                      new ModalActions(SettingsStrings::cancel(), SettingsStrings::diagnosticsConfirm(), true,
                                       dismiss, [model] {
                                           if (!model || model->submitting()) return;
                                           spawn(
                                               [model]() -> QCoro::Task<void> {
                                                   if (model) co_await model->submitDiagnostics();
                                               },
                                               model.data());
                                       })};
            break;
        }
    }
    auto* dialog = new SettingsModal(SettingsMetrics::modalWidth, blocks, &host_);
    dialog->setObjectName(name);
    return dialog;
}

}  // namespace qiv
