#include "QivBrowser/App/Bridges/PNGSaveDialog.h"

#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/Settle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <memory>

namespace qiv::test {
namespace {

const QByteArray pngSaveBytes("\x89PNG\r\n\x1a\n-data", 14);

// The image goes to its file whole or not at all, readable like any picture
// the user keeps, and never into a folder made for it.
TEST(PNGSaveDialogTest, WritesAtomically) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("邀请二维码.png"));
    EXPECT_TRUE(PNGSaveDialog::write(pngSaveBytes, path));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), pngSaveBytes);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    const QString missing = dir.filePath(QStringLiteral("no-such-folder/a.png"));
    EXPECT_FALSE(PNGSaveDialog::write(pngSaveBytes, missing));
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("no-such-folder"))).exists());
    EXPECT_FALSE(PNGSaveDialog::write(pngSaveBytes, QString()));
}

// The dialog comes up without blocking the caller, in Pictures or home with
// the suggested name; what the user then does answers the waiting task.
TEST(PNGSaveDialogTest, AnswersFromTheOpenDialog) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = PNGSaveDialog::startFolder();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    EXPECT_TRUE(folder == QDir::homePath() || (!pictures.isEmpty() && folder == pictures)) << folder.toStdString();

    for (const bool accept : {true, false}) {
        PNGSaveDialog saver;
        auto task = saver.save(pngSaveBytes, QStringLiteral("Qiv 浏览器邀请二维码.png"));
        // The call came back with the dialog up: nothing waits inside it.
        QPointer<QFileDialog> dialog = saver.dialog();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, qiv::test::patienceMs));
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(folder).canonicalPath());
        ASSERT_FALSE(dialog->selectedFiles().isEmpty());
        EXPECT_EQ(QFileInfo(dialog->selectedFiles().constFirst()).fileName(),
                  QStringLiteral("Qiv 浏览器邀请二维码.png"));
        // One type, named in Chinese under any locale (the tests run under C.UTF-8).
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("PNG 图片 (*.png)")});
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("PNG 图片 (*.png)"));
        if (accept) showAndGrab(*dialog, QStringLiteral("png-save-dialog"));

        // A second request while it is open answers none and keeps the one dialog.
        EXPECT_EQ(runTask(saver.save(pngSaveBytes, QStringLiteral("b.png"))), std::nullopt);
        EXPECT_EQ(saver.dialog(), dialog.data());

        const QString path = dir.filePath(accept ? QStringLiteral("saved.png") : QStringLiteral("cancelled.png"));
        // What a user types into the shown dialog's name field.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(path);
        if (accept) {
            static_cast<QDialog*>(dialog.data())->accept();
        } else {
            dialog->reject();
        }
        EXPECT_EQ(runTask(std::move(task)), accept ? std::optional(true) : std::nullopt);
        EXPECT_EQ(QFile::exists(path), accept);
        settle();
        EXPECT_TRUE(dialog.isNull()) << "gone once answered";
    }
}

// The owner goes while its dialog is open: the dialog closes, the waiting
// task hears "cancelled", and nothing is written afterwards.
TEST(PNGSaveDialogTest, TheOwnerGoingAwayEndsTheWait) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto saver = std::make_unique<PNGSaveDialog>();
    QPointer<PNGSaveDialog> watch(saver.get());
    auto task = PNGSaveDialog::saveThrough(watch, pngSaveBytes, QStringLiteral("a.png"));
    QPointer<QFileDialog> dialog = saver->dialog();
    ASSERT_TRUE(dialog);
    dialog->setDirectory(dir.path());
    dialog->selectFile(QStringLiteral("a.png"));
    saver.reset();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
    settle();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.png"))));
    EXPECT_EQ(runTask(PNGSaveDialog::saveThrough(watch, pngSaveBytes, QStringLiteral("b.png"))), std::nullopt)
        << "no owner, no dialog";
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_NE(widget->objectName(), QStringLiteral("pngSaveDialog"));
}

}  // namespace
}  // namespace qiv::test
