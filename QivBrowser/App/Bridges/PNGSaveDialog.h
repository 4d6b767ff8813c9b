#pragma once

#include "CoreKit/Async/OneShot.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <optional>

class QFileDialog;

namespace qiv {

// Saves a PNG where the user says, through a file dialog that does not block:
// it is opened and answered by a signal, so no event loop runs nested under
// the waiting task. It starts in Pictures (else home) with the suggested name
// in the field, and the file is written whole or not at all. The dialog lives
// no longer than its owner: when the owner goes, an open dialog closes and
// the wait ends as cancelled. Main thread.
class PNGSaveDialog : public QObject {
    Q_OBJECT

public:
    explicit PNGSaveDialog(QObject* parent = nullptr);
    ~PNGSaveDialog() override;

    // True once written whole, false when writing failed, none when the user
    // cancelled or the owner went. One dialog at a time: while one is open a
    // second request brings it forward and answers none.
    QCoro::Task<std::optional<bool>> save(QByteArray data, QString suggestedName);
    // For a hook that may outlive the owner: none once it is gone.
    static QCoro::Task<std::optional<bool>> saveThrough(QPointer<PNGSaveDialog> owner, QByteArray data,
                                                        QString suggestedName);

    // The open dialog, if any.
    QFileDialog* dialog() const;
    // The one file type offered, in our words whatever the locale (the MIME
    // database names it in the system's language, English under C.UTF-8).
    static QString fileTypeFilter();
    // Pictures, else home: never the folder the program happened to start in.
    static QString startFolder();
    // Into an existing folder only; false when that or the write failed.
    static bool write(const QByteArray& data, const QString& path);

private:
    void finish(std::optional<bool> answer);

    QPointer<QFileDialog> dialog_;
    std::optional<OneShot<std::optional<bool>>> pending_;
};

}  // namespace qiv
