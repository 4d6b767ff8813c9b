#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace qiv {

// Saves a page's PDF where the user says: a save dialog that offers PDF only,
// proposes the suggested name (used as given) in `directory`, then an atomic
// write. A failed write is told through `failed` with the failure text,
// never passed over. Main thread.
class BrowserPDFSaver {
public:
    BrowserPDFSaver() = delete;

    static constexpr const char* nameFilter = "PDF (*.pdf)";

    using Failed = std::function<void(const QString& message)>;

    // With a window the dialog is modal to it and the answer is true at once;
    // the file is written when the user accepts. Without one the dialog runs
    // modally and the answer is whether the file was written (false for a
    // cancel as for a failure).
    static bool save(const QByteArray& data, const QString& suggestedName, const std::optional<QUrl>& directory,
                     QWidget* window, Failed failed);

    // Atomically: the old file stays whole when this fails. False when the
    // file could not be written.
    static bool write(const QByteArray& data, const QString& path);
};

}  // namespace qiv
