#include "BrowserFeature/System/BrowserPDFSaver.h"

#include "BrowserFeature/Texts/BrowserStrings.h"

#include <QtCore/QSaveFile>
#include <QtWidgets/QFileDialog>


namespace qiv {
namespace {

void configure(QFileDialog& dialog, const QString& suggestedName, const std::optional<QUrl>& directory) {
    dialog.setWindowTitle(BrowserStrings::pdfDialogTitle());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromLatin1(BrowserPDFSaver::nameFilter));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (directory && directory->isLocalFile()) dialog.setDirectory(directory->toLocalFile());
    dialog.selectFile(suggestedName);
}

// The chosen file, written; false (and told) when that failed.
bool writeChosen(const QByteArray& data, const QString& path, const BrowserPDFSaver::Failed& failed) {
    if (BrowserPDFSaver::write(data, path)) return true;
    if (failed) failed(BrowserStrings::pdfSaveFailed());
    return false;
}

}  // namespace

bool BrowserPDFSaver::save(const QByteArray& data, const QString& suggestedName, const std::optional<QUrl>& directory,
                           QWidget* window, Failed failed) {
    if (window) {
        auto* dialog = new QFileDialog(window);
        configure(*dialog, suggestedName, directory);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The dialog carries the data until the user ends it.
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                         [data, failed = std::move(failed)](const QString& path) { writeChosen(data, path, failed); });
        dialog->open();
        return true;
    }
    QFileDialog dialog;
    configure(dialog, suggestedName, directory);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    return writeChosen(data, chosen.front(), failed);
}

bool BrowserPDFSaver::write(const QByteArray& data, const QString& path) {
    if (path.isEmpty()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace qiv
