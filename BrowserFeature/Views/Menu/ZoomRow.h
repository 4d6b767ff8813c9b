#pragma once

#include "BrowserFeature/Session/BrowserMenuContext.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtCore/QRectF>
#include <QtWidgets/QWidget>

class QAbstractButton;

namespace qiv {

class BrowserDocumentCommands;

// The menu's zoom row: "缩放", the control with "−", the level and "+", and
// the full-screen button. Draws the context the menu was drawn with and
// calls the document commands' zoom steps, their reset (only on a web page)
// and the window's full-screen action. None of them closes the menu: the
// session publishes the new zoom and the menu hands the row its next context.
// The commands and palette must outlive the row.
class ZoomRow : public QWidget {
    Q_OBJECT

public:
    ZoomRow(BrowserDocumentCommands& document, const BrowserPalette& palette, QWidget* parent = nullptr);

    void setContext(const BrowserMenuContext& context);
    const BrowserMenuContext& context() const { return context_; }

    // "100%"; empty for a zoom that is not finite.
    QString levelText() const;
    QivColorToken levelColour() const;

    QAbstractButton* zoomOutButton() const { return zoomOut_; }
    QAbstractButton* levelButton() const { return level_; }
    QAbstractButton* zoomInButton() const { return zoomIn_; }
    QAbstractButton* fullScreenButton() const { return fullScreen_; }

    // The control's frame and the full-screen button's, for a row of this width.
    static QRectF controlFrame(double width);
    static QRectF fullScreenFrame(double width);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Step;
    class Level;
    class FullScreen;
    void refresh();

    BrowserDocumentCommands& document_;
    const BrowserPalette& palette_;
    BrowserMenuContext context_;
    QAbstractButton* zoomOut_;
    QAbstractButton* level_;
    QAbstractButton* zoomIn_;
    QAbstractButton* fullScreen_;
};

}  // namespace qiv
