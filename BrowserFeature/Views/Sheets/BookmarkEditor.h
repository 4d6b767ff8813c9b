#pragma once

#include "BrowserFeature/Session/BrowserBookmarkDraft.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qiv {

class BrowserDialogButton;
class BrowserSheets;

// The sheet that adds or edits a bookmark or a new-tab shortcut. It checks
// nothing itself: "完成" or Return in a field hands the draft to the sheets,
// which store it and close the sheet, or answer with the error shown under
// the fields until the next save. Removing uses the address the editor was
// opened for, not the typed one. The sheets and palette must outlive it.
class BookmarkEditor : public QWidget {
    Q_OBJECT

public:
    enum class Kind { Bookmark, Shortcut };

    BookmarkEditor(BrowserSheets& sheets, Kind kind, BrowserBookmarkDraft draft, const BrowserPalette& palette,
                   QWidget* parent = nullptr);

    QString title() const;
    const BrowserBookmarkDraft& draft() const { return draft_; }
    const std::optional<QString>& error() const { return error_; }

    QLineEdit* nameField() const { return name_; }
    QLineEdit* addressField() const { return address_; }
    QLabel* errorLine() const { return errorLine_; }
    // Only when editing a stored entry.
    QPushButton* removeButton() const { return remove_; }
    BrowserDialogButton* cancelButton() const { return cancel_; }
    BrowserDialogButton* doneButton() const { return done_; }

private:
    void save();
    void remove();

    BrowserSheets& sheets_;
    const Kind kind_;
    BrowserBookmarkDraft draft_;
    std::optional<QString> error_;
    QLineEdit* name_;
    QLineEdit* address_;
    QLabel* errorLine_;
    QPushButton* remove_ = nullptr;
    BrowserDialogButton* cancel_;
    BrowserDialogButton* done_;
};

}  // namespace qiv
