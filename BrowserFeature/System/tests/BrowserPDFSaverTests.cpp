#include "BrowserFeature/System/BrowserPDFSaver.h"
#include "TestSupport/Eventually.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace qiv {
namespace {

namespace fs = std::filesystem;

const QByteArray pdf = QByteArrayLiteral("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n%%EOF\n");

QString pathOf(const fs::path& path) {
    return QString::fromStdString(path.string());
}

QByteArray contents(const fs::path& path) {
    QFile file(pathOf(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QFileDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

class BrowserPDFSaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.valid());
        fs::create_directories(downloads());
        // A file where a folder is expected.
        std::ofstream(dir() / "blocked") << "not a folder";
    }
    void TearDown() override {
        if (QFileDialog* dialog = openDialog()) dialog->reject();
    }

    const fs::path& dir() const { return folder_.path(); }
    fs::path downloads() const { return dir() / "下载"; }

    std::vector<QString> failures;
    BrowserPDFSaver::Failed failed = [this](const QString& message) { failures.push_back(message); };

private:
    test::TemporaryFolder folder_;
};

TEST_F(BrowserPDFSaverTest, WritesTheWholeFileAndReplacesAnOldOne) {
    const fs::path target = dir() / "page.pdf";
    std::ofstream(target) << "older and longer content than the new one, by far";
    EXPECT_TRUE(BrowserPDFSaver::write(pdf, pathOf(target)));
    EXPECT_EQ(contents(target), pdf);
}

TEST_F(BrowserPDFSaverTest, AFolderThatIsAFileFailsTheWriteAndLeavesNothing) {
    EXPECT_FALSE(BrowserPDFSaver::write(pdf, pathOf(dir() / "blocked" / "page.pdf")));
    EXPECT_EQ(contents(dir() / "blocked"), QByteArray("not a folder"));
    EXPECT_FALSE(BrowserPDFSaver::write(pdf, QString()));
}

TEST_F(BrowserPDFSaverTest, TheDialogOffersPDFOnlyWithTheSuggestedNameInTheGivenFolder) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    EXPECT_TRUE(BrowserPDFSaver::save(pdf, QStringLiteral("新闻 - 首页.pdf"), QUrl::fromLocalFile(pathOf(downloads())),
                                      &window, failed));
    QFileDialog* dialog = nullptr;
    QIV_ASSERT_EVENTUALLY((dialog = openDialog()) != nullptr, test::patienceMs);
    EXPECT_EQ(dialog->parentWidget(), &window);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("PDF (*.pdf)")});
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("存储为 PDF"));
    EXPECT_EQ(dialog->directory().absolutePath(), pathOf(downloads()));
    EXPECT_EQ(dialog->selectedFiles(), QStringList{pathOf(downloads() / "新闻 - 首页.pdf")});
    EXPECT_FALSE(showAndGrab(*dialog, QStringLiteral("browser-pdf-save-dialog")).isNull());
}

struct SheetCase {
    const char* name;
    std::function<fs::path(const fs::path& dir)> target;  // empty path: cancelled
    bool written;
};

class BrowserPDFSaverSheet : public BrowserPDFSaverTest, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(BrowserPDFSaverSheet, WritesWhatTheUserChoseAndReportsAFailedWrite) {
    const SheetCase& c = GetParam();
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    // With a window the answer comes at once, whatever the user does next.
    EXPECT_TRUE(BrowserPDFSaver::save(pdf, QStringLiteral("page.pdf"), QUrl::fromLocalFile(pathOf(downloads())),
                                      &window, failed));
    QFileDialog* dialog = nullptr;
    QIV_ASSERT_EVENTUALLY((dialog = openDialog()) != nullptr, test::patienceMs);
    const fs::path target = c.target(dir());
    if (target.empty()) {
        dialog->reject();
    } else {
        dialog->selectFile(pathOf(target));
        static_cast<QDialog*>(dialog)->accept();
    }
    QIV_ASSERT_EVENTUALLY(openDialog() == nullptr, test::patienceMs);
    if (c.written) {
        EXPECT_EQ(contents(target), pdf);
        EXPECT_TRUE(failures.empty());
    } else if (!target.empty()) {
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(failures, std::vector<QString>{QStringLiteral("无法存储为 PDF，请稍后重试")});
    } else {
        EXPECT_TRUE(failures.empty());
        EXPECT_FALSE(fs::exists(dir() / "下载" / "page.pdf"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserPDFSaverSheet,
    ::testing::Values(SheetCase{"Saved", [](const fs::path& d) { return d / "下载" / "page.pdf"; }, true},
                      SheetCase{"FolderIsAFile", [](const fs::path& d) { return d / "blocked" / "page.pdf"; }, false},
                      SheetCase{"Cancelled", [](const fs::path&) { return fs::path(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a window the dialog runs modally; the test answers it from the
// event loop that runs it.
TEST_F(BrowserPDFSaverTest, WithoutAWindowTheAnswerIsWhetherTheFileWasWritten) {
    struct Case {
        fs::path target;  // empty: cancelled
        bool answer;
        std::size_t failuresAfter;
    };
    const std::vector<Case> cases = {
        {dir() / "下载" / "modal.pdf", true, 0}, {dir() / "blocked" / "modal.pdf", false, 1}, {fs::path(), false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QFileDialog* dialog = openDialog();
            if (!dialog) return;
            answer.stop();
            if (c.target.empty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(pathOf(c.target));
            static_cast<QDialog*>(dialog)->accept();
        });
        answer.start();
        EXPECT_EQ(BrowserPDFSaver::save(pdf, QStringLiteral("modal.pdf"), QUrl::fromLocalFile(pathOf(downloads())),
                                        nullptr, failed),
                  c.answer);
        EXPECT_EQ(failures.size(), c.failuresAfter);
    }
    EXPECT_EQ(contents(dir() / "下载" / "modal.pdf"), pdf);
}

}  // namespace
}  // namespace qiv
