#pragma once

#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace qiv {

class BrowserDialogButton;
class BrowserSheets;

// The browser's own settings: the search engine, search suggestions, search
// results in a new tab and, in a normal window with a download centre, the
// download folder. Every control writes the window's preferences at once
// through the sheets; there is no apply step. The footer links to clearing
// browsing data (normal windows only) and to the application's settings (when
// the window has them). The sheets and palette must outlive it.
class BrowserSettingsSheet : public QWidget {
    Q_OBJECT

public:
    BrowserSettingsSheet(BrowserSheets& sheets, const BrowserPalette& palette, QWidget* parent = nullptr);

    QComboBox* enginePicker() const { return engine_; }
    QLabel* engineDetail() const { return engineDetail_; }
    QCheckBox* suggestionsSwitch() const { return suggestions_; }
    QCheckBox* newTabSwitch() const { return newTab_; }
    // Null unless the download row is shown.
    QLabel* downloadFolder() const { return folder_; }
    QPushButton* openFolderButton() const { return openFolder_; }
    QPushButton* clearDataLink() const { return clearData_; }
    QPushButton* moreSettingsLink() const { return more_; }
    BrowserDialogButton* doneButton() const { return done_; }

private:
    void refresh();

    BrowserSheets& sheets_;
    QComboBox* engine_;
    QLabel* engineDetail_;
    QCheckBox* suggestions_;
    QCheckBox* newTab_;
    QLabel* folder_ = nullptr;
    QPushButton* openFolder_ = nullptr;
    QPushButton* clearData_ = nullptr;
    QPushButton* more_ = nullptr;
    BrowserDialogButton* done_;
};

}  // namespace qiv
