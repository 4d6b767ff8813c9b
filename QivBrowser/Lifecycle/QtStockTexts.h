#pragma once

#include <QtCore/QTranslator>

namespace qiv {

// Chinese for the texts Qt's own widgets show (the buttons of message boxes
// and button boxes, the edit menu of text fields, the file dialog, the web
// page's context menu), which would otherwise come up in English: the desktop
// carries no translation of Qt itself, and the whole interface is Chinese. A
// fixed table keyed by Qt's context and source text; whatever it does not
// know stays as Qt wrote it.
class QtStockTexts : public QTranslator {
    Q_OBJECT

public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

}  // namespace qiv
