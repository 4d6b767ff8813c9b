#include "QivBrowser/App/Bridges/PNGSaveDialog.h"

#include "CoreKit/AtomicFile.h"
#include "CoreKit/Log.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <filesystem>
#include <string_view>

namespace qiv {

namespace {

// A picture the user keeps: readable by others like any file they save.
constexpr std::filesystem::perms pngSavePermissions =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read |
    std::filesystem::perms::others_read;

}  // namespace

PNGSaveDialog::PNGSaveDialog(QObject* parent) : QObject(parent) {}

PNGSaveDialog::~PNGSaveDialog() {
    // The waiting task hears "cancelled" before the dialog goes, so nothing
    // the dialog's signals run can reach this object afterwards.
    finish(std::nullopt);
    if (dialog_) {
        dialog_->disconnect(this);
        delete dialog_.data();
    }
}

QFileDialog* PNGSaveDialog::dialog() const {
    return dialog_.data();
}

QString PNGSaveDialog::fileTypeFilter() {
    return QStringLiteral("PNG 图片 (*.png)");
}

QString PNGSaveDialog::startFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    return folder;
}

bool PNGSaveDialog::write(const QByteArray& data, const QString& path) {
    if (path.isEmpty()) return false;
    // The user chose the folder: none is made for them.
    const QFileInfo info(path);
    if (!info.absoluteDir().exists()) return false;
    try {
        AtomicFile::write(std::filesystem::path(info.absoluteFilePath().toStdString()),
                          std::string_view(data.constData(), static_cast<std::size_t>(data.size())),
                          pngSavePermissions);
        return true;
    } catch (const std::exception& error) {
        qCWarning(Log::app()) << "图片未能保存：" << error.what();
        return false;
    }
}

void PNGSaveDialog::finish(std::optional<bool> answer) {
    if (!pending_) return;
    const OneShot<std::optional<bool>> pending = std::move(*pending_);
    pending_.reset();
    pending.resolve(answer);
}

QCoro::Task<std::optional<bool>> PNGSaveDialog::save(QByteArray data, QString suggestedName) {
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        co_return std::nullopt;
    }
    auto* dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("pngSaveDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(fileTypeFilter());
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->setDirectory(startFolder());
    dialog->selectFile(suggestedName);
    dialog_ = dialog;
    const OneShot<std::optional<bool>> answer(std::nullopt);
    pending_.emplace(answer);
    connect(dialog, &QDialog::finished, this, [this, dialog, data = std::move(data)](int result) {
        std::optional<bool> saved;
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty() && !files.constFirst().isEmpty()) {
            saved = write(data, files.constFirst());
        }
        finish(saved);
    });
    // Gone unanswered (its parent window closed): cancelled.
    connect(dialog, &QObject::destroyed, this, [this] { finish(std::nullopt); });
    dialog->open();
    co_return co_await answer;
}

QCoro::Task<std::optional<bool>> PNGSaveDialog::saveThrough(QPointer<PNGSaveDialog> owner, QByteArray data,
                                                            QString suggestedName) {
    if (!owner) co_return std::nullopt;
    co_return co_await owner->save(std::move(data), std::move(suggestedName));
}

}  // namespace qiv
