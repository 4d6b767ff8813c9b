#pragma once

#include <QtCore/QString>
#include <QtCore/QTranslator>

#include <mutex>

namespace qiv {

// Chinese for the texts Qt's own widgets show (the buttons of message boxes
// and button boxes, the edit menu of text fields, the file dialog, the web
// page's context menu), which would otherwise come up in English: Qt's own
// translations as the distribution ships them (qtbase and qtwebengine, from
// Qt's translations folder), with a few words of our own in front where they
// lack a text or word it otherwise than the rest of the interface. Their
// access keys ("复制(&C)") are dropped: no other menu or button here has one.
// Whatever none of them knows stays as Qt wrote it. The files are read when
// the first text is asked for, not at start; any thread.
class QtStockTexts : public QTranslator {
    Q_OBJECT

public:
    // Takes the translations from `folder`; empty: Qt's translations folder.
    explicit QtStockTexts(QString folder = {}, QObject* parent = nullptr);

    // Whether both translation files were found; without them only our own words apply.
    bool hasQtTranslations() const;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    void load() const;

    QString folder_;
    mutable std::once_flag loaded_;
    mutable QTranslator qtBase_;
    mutable QTranslator qtWebEngine_;
};

}  // namespace qiv
