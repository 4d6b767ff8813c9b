#pragma once

#include "BrowserFeature/Views/Kit/BrowserDialogButton.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "BrowserFeature/Views/Kit/BrowserPicker.h"
#include "DesignKit/Views/QivToggle.h"

#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;

namespace qiv {

class BrowserSheets;

// The browser's own settings: the search engine (the kit's picker), search
// suggestions and search results in a new tab (the kit's switches) and, in a
// normal window with a download centre, the download folder with a secondary
// dialog button that opens it. Every control writes the window's preferences at once
// through the sheets; there is no apply step. The footer links to clearing
// browsing data (normal windows only) and to the application's settings (when
// the window has them). The sheets and palette must outlive it.
class BrowserSettingsSheet : public QWidget {
    Q_OBJECT

public:
    BrowserSettingsSheet(BrowserSheets& sheets, const BrowserPalette& palette, QWidget* parent = nullptr);

    BrowserPicker* enginePicker() const { return engine_; }
    QLabel* engineDetail() const { return engineDetail_; }
    QivToggle* suggestionsSwitch() const { return suggestions_; }
    QivToggle* newTabSwitch() const { return newTab_; }
    // Null unless the download row is shown.
    QLabel* downloadFolder() const { return folder_; }
    BrowserDialogButton* openFolderButton() const { return openFolder_; }
    QPushButton* clearDataLink() const { return clearData_; }
    QPushButton* moreSettingsLink() const { return more_; }
    BrowserDialogButton* doneButton() const { return done_; }

private:
    void refresh();

    BrowserSheets& sheets_;
    BrowserPicker* engine_;
    QLabel* engineDetail_;
    QivToggle* suggestions_;
    QivToggle* newTab_;
    QLabel* folder_ = nullptr;
    BrowserDialogButton* openFolder_ = nullptr;
    QPushButton* clearData_ = nullptr;
    QPushButton* more_ = nullptr;
    BrowserDialogButton* done_;
};

}  // namespace qiv
