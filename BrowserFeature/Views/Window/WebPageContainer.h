#pragma once

#include "BrowserFeature/Session/BrowserFocusRequest.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace qiv {

class BrowserWebPage;

// Hosts the view of the active tab's live page: one view at a time, sized to
// the container, taken in when the page changes and handed back (detached,
// never deleted: the page owns its view) when the page goes or the container
// does. A view the page deletes while hosted simply disappears. The view
// takes the keyboard when it comes in, unless a text field is being edited,
// and always for a new page-focus request (target none) with a serial not
// seen yet; every serial is looked at once, also with no page. Focus is
// given on a later turn of the event loop, only to a view still hosted here.
class WebPageContainer : public QWidget {
    Q_OBJECT

public:
    explicit WebPageContainer(const BrowserPalette& palette, QWidget* parent = nullptr);
    ~WebPageContainer() override;

    // The session's active page (or none) and its focus request, on every change.
    void follow(BrowserWebPage* page, const BrowserFocusRequest& request);

    QWidget* hostedView() const { return view_; }
    int lastSerial() const { return lastSerial_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void release();
    void focusView(bool force);

    const BrowserPalette& palette_;
    QPointer<QWidget> view_;
    int lastSerial_ = 0;
};

}  // namespace qiv
