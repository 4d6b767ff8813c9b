#pragma once

#include <QtCore/QString>
#include <QtGui/QImage>

class QWidget;

namespace qiv {

// Shows `widget` as a top-level window of its size hint (or its current size
// when it has none), waits until the window system has exposed it, grabs it
// and writes the grab as <build>/screenshots/<name>.png for a person to look
// at. Animations under way in the widget's tree (a fade) are run to their end
// first, so the picture shows the settled state. Returns the grab (empty when
// the window never appeared).
QImage showAndGrab(QWidget& widget, const QString& name);

// Where the screenshots go; created on first use.
QString screenshotFolder();

}  // namespace qiv
