#include "BrowserFeature/Views/Sheets/BrowserTranslationSheet.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserDialogButton.h"
#include "BrowserFeature/Views/Kit/BrowserPicker.h"
#include "BrowserFeature/Views/Sheets/BrowserSheetText.h"
#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QTextBrowser>

#include <array>
#include <utility>

namespace qiv {
namespace {

const std::array<std::pair<BrowserAssistTarget, QString (*)()>, 11> targets{{
    {BrowserAssistTarget::Zh, &BrowserStrings::languageChinese},
    {BrowserAssistTarget::En, &BrowserStrings::languageEnglish},
    {BrowserAssistTarget::Ja, &BrowserStrings::languageJapanese},
    {BrowserAssistTarget::Ko, &BrowserStrings::languageKorean},
    {BrowserAssistTarget::Fr, &BrowserStrings::languageFrench},
    {BrowserAssistTarget::De, &BrowserStrings::languageGerman},
    {BrowserAssistTarget::Es, &BrowserStrings::languageSpanish},
    {BrowserAssistTarget::Ru, &BrowserStrings::languageRussian},
    {BrowserAssistTarget::Vi, &BrowserStrings::languageVietnamese},
    {BrowserAssistTarget::Th, &BrowserStrings::languageThai},
    {BrowserAssistTarget::Km, &BrowserStrings::languageKhmer},
}};

constexpr int resultMaximumHeight = 180;

}  // namespace

BrowserTranslationSheet::BrowserTranslationSheet(BrowserTranslationModel& model, std::function<void()> dismiss,
                                                 const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent), model_(model) {
    setAccessibleName(BrowserStrings::translationTitle());
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(16);
    root->addWidget(
        sheetLabel(BrowserStrings::translationTitle(), QivTypography::pageTitle, palette.textPrimary, this));
    auto* note =
        sheetLabel(BrowserStrings::translationExtracted(), QivTypography::caption, palette.textSecondary, this);
    note->setWordWrap(true);
    root->addWidget(note);

    auto* pickerRow = new QHBoxLayout;
    auto* pickerLabel = new QLabel(BrowserStrings::translationTargetLabel(), this);
    qivForeground(*pickerLabel, palette.textPrimary);
    pickerRow->addWidget(pickerLabel);
    target_ = new BrowserPicker(palette, this);
    target_->setAccessibleName(BrowserStrings::translationTargetLabel());
    for (const auto& [target, name] : targets) target_->addItem(name(), int(target));
    pickerLabel->setBuddy(target_);
    connect(target_, &QComboBox::activated, this,
            [this](int index) { model_.setTarget(BrowserAssistTarget(target_->itemData(index).toInt())); });
    pickerRow->addWidget(target_);
    pickerRow->addStretch(1);
    root->addLayout(pickerRow);

    editor_ = new QPlainTextEdit(this);
    editor_->setAccessibleName(BrowserStrings::translationEditor());
    editor_->setFixedHeight(120);
    editor_->setTabChangesFocus(true);
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] { model_.setInput(editor_->toPlainText()); });
    root->addWidget(editor_);

    consent_ = sheetLabel(BrowserStrings::translationConsentNote(), QivTypography::body, palette.textSecondary, this);
    consent_->setWordWrap(true);
    root->addWidget(consent_);

    auto* progressRow = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedWidth(120);
    progress_->setAccessibleName(BrowserStrings::translationSending());
    progressRow->addWidget(progress_);
    sendingLabel_ = new QLabel(BrowserStrings::translationSending(), this);
    qivForeground(*sendingLabel_, palette.textSecondary);
    progressRow->addWidget(sendingLabel_);
    progressRow->addStretch(1);
    root->addLayout(progressRow);

    error_ = new QLabel(this);
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    qivForeground(*error_, QivColors::Text::warningStrong);
    root->addWidget(error_);

    result_ = new QTextBrowser(this);
    result_->setAccessibleName(BrowserStrings::translationResult());
    result_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    result_->setFrameShape(QFrame::NoFrame);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    root->addWidget(result_);

    auto* buttons = new QHBoxLayout;
    close_ = new BrowserDialogButton(BrowserStrings::translationClose(), BrowserDialogButton::Role::Secondary, true,
                                     std::move(dismiss), palette, this);
    close_->setKey(BrowserDialogButton::Key::Cancel);
    buttons->addWidget(close_);
    buttons->addStretch(1);
    translate_ = new BrowserDialogButton(
        BrowserStrings::translationTranslate(), BrowserDialogButton::Role::Primary, true, [this] { translate(); },
        palette, this);
    buttons->addWidget(translate_);
    root->addLayout(buttons);

    connect(&model_, &BrowserTranslationModel::changed, this, [this] { refresh(); });
    refresh();
}

void BrowserTranslationSheet::refresh() {
    const auto& state = model_.state();
    if (editor_->toPlainText() != state.input) {
        const QSignalBlocker quiet(editor_);
        editor_->setPlainText(state.input);
    }
    for (int i = 0; i < target_->count(); ++i)
        if (BrowserAssistTarget(target_->itemData(i).toInt()) == state.target) target_->setCurrentIndex(i);
    target_->setEnabled(!state.sending);
    editor_->setEnabled(!state.sending);
    consent_->setVisible(state.needsConsent);
    progress_->setVisible(state.sending);
    sendingLabel_->setVisible(state.sending);
    error_->setText(state.error.value_or(QString()));
    error_->setVisible(state.error.has_value());
    if (result_->toPlainText() != state.result) result_->setPlainText(state.result);
    if (!state.result.isEmpty()) {
        // As tall as the text, up to the cap; beyond it the area scrolls.
        const int wanted = int(result_->document()->size().height()) + 4;
        result_->setFixedHeight(std::min(resultMaximumHeight, std::max(24, wanted)));
    }
    result_->setVisible(!state.result.isEmpty());
    translate_->setText(state.needsConsent ? BrowserStrings::translationConsentAndTranslate()
                                           : BrowserStrings::translationTranslate());
    translate_->setEnabled(!state.sending && state.available && !state.input.trimmed().isEmpty());
    translate_->updateGeometry();
}

void BrowserTranslationSheet::translate() {
    // The attempt belongs to the model; the sheet only starts it.
    spawn([&model = model_]() -> QCoro::Task<void> { co_await model.translate(model.state().needsConsent); }, &model_);
}

}  // namespace qiv
