#pragma once

#include "BrowserFeature/Search/BrowserTranslationModel.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTextBrowser;

namespace qiv {

class BrowserDialogButton;

// The page-translation sheet over one translation model: the extraction note,
// the target language, the editable text, the consent note, progress, the
// model's error, the selectable result, "关闭" (Escape) and the translate
// button. Nothing is sent before the user agreed: the first attempt without
// the consent only shows the note and turns the button into "同意并翻译".
// Return does not translate. The model and palette must outlive it.
class BrowserTranslationSheet : public QWidget {
    Q_OBJECT

public:
    BrowserTranslationSheet(BrowserTranslationModel& model, std::function<void()> dismiss,
                            const BrowserPalette& palette, QWidget* parent = nullptr);

    QComboBox* targetPicker() const { return target_; }
    QPlainTextEdit* editor() const { return editor_; }
    QLabel* consentNote() const { return consent_; }
    QProgressBar* progress() const { return progress_; }
    QLabel* errorLine() const { return error_; }
    QTextBrowser* resultArea() const { return result_; }
    BrowserDialogButton* closeButton() const { return close_; }
    BrowserDialogButton* translateButton() const { return translate_; }

private:
    void refresh();
    void translate();

    BrowserTranslationModel& model_;
    QComboBox* target_;
    QPlainTextEdit* editor_;
    QLabel* consent_;
    QLabel* sendingLabel_;
    QProgressBar* progress_;
    QLabel* error_;
    QTextBrowser* result_;
    BrowserDialogButton* close_;
    BrowserDialogButton* translate_;
};

}  // namespace qiv
