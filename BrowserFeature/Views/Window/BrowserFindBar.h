#pragma once

#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

class QLabel;

namespace qiv {

class BrowserDocumentCommands;
class BrowserTextField;

// The strip in which the user searches the active page's text: magnifier,
// the find field, "未找到" after a miss, previous, next and "完成". A view
// over the window's find state: every edit and key goes to the document
// commands, which run the searches and store the outcome. Closing (Escape in
// the field, or "完成") hides the bar through them and asks for focus on the
// page, so the keyboard goes back to it. The field takes the keyboard once
// per new find-field focus serial. The commands and palette must outlive it.
class BrowserFindBar : public QWidget {
    Q_OBJECT

public:
    BrowserFindBar(BrowserDocumentCommands& document, const BrowserPalette& palette, QWidget* parent = nullptr);

    BrowserTextField* field() const { return field_; }
    QLabel* notFoundLabel() const { return notFound_; }
    QAbstractButton* previousButton() const { return previous_; }
    QAbstractButton* nextButton() const { return next_; }
    QAbstractButton* doneButton() const { return done_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void closeBar();

    BrowserDocumentCommands& document_;
    const BrowserPalette& palette_;
    BrowserTextField* field_;
    QLabel* notFound_;
    QAbstractButton* previous_;
    QAbstractButton* next_;
    QAbstractButton* done_;
};

}  // namespace qiv
