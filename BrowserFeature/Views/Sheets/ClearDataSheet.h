#pragma once

#include "BrowserFeature/Library/BrowserClearCategory.h"
#include "BrowserFeature/Library/BrowserClearDataModel.h"
#include "BrowserFeature/Library/BrowserClearRange.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QWidget>

#include <map>

class QAbstractButton;
class QLabel;
class QMessageBox;

namespace qiv {

class BrowserDialogButton;
class BrowserSheets;

// The clear-browsing-data sheet over the sheets' model: the range, the
// four categories with their live detail lines, the failure line and the
// clear button. Cookies are only cleared after the "清除 Cookie 和网站数据？"
// confirmation; a success closes the sheet and posts "已清除". The clearing
// runs on in the sheets when the sheet goes. Its only state is whether the
// confirmation is open. The sheets, model and palette must outlive it.
class ClearDataSheet : public QWidget {
    Q_OBJECT

public:
    ClearDataSheet(BrowserClearDataModel& model, BrowserSheets& sheets, const BrowserPalette& palette,
                   QWidget* parent = nullptr);

    QAbstractButton* rangeButton(BrowserClearRange range) const { return ranges_.at(range); }
    QAbstractButton* categoryRow(BrowserClearCategory category) const { return categories_.at(category); }
    QString detailText(BrowserClearCategory category) const;
    QLabel* errorLine() const { return errorLine_; }
    BrowserDialogButton* cancelButton() const { return cancel_; }
    BrowserDialogButton* clearButton() const { return clear_; }
    // Open while the user decides about cookies; else null.
    QMessageBox* cookieConfirmation() const { return confirmation_; }

    // Beyond the title's text: the title bar's buttons and padding.
    static constexpr int confirmationTitleBarRoom = 160;

private:
    void refresh();
    void clearPressed();
    void run();

    BrowserClearDataModel& model_;
    BrowserSheets& sheets_;
    const BrowserPalette& palette_;
    std::map<BrowserClearRange, QAbstractButton*> ranges_;
    std::map<BrowserClearCategory, QAbstractButton*> categories_;
    QLabel* errorLine_;
    BrowserDialogButton* cancel_;
    BrowserDialogButton* clear_;
    QMessageBox* confirmation_ = nullptr;
};

}  // namespace qiv
