#include "QivBrowser/App/Bridges/MainWindowClosing.h"

#include "QivBrowser/Lifecycle/MainWindow.h"
#include "SettingsFeature/Model/SettingsModel.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace qiv {

MainWindowClosing::MainWindowClosing(SettingsModel& settings, QObject* parent) : QObject(parent), settings_(settings) {
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { terminating_ = true; });
    }
}

bool MainWindowClosing::terminating() const {
    return terminating_ || (actions_.terminating && actions_.terminating());
}

void MainWindowClosing::quitSoon() {
    QTimer::singleShot(0, this, [this] {
        if (actions_.quit) actions_.quit();
    });
}

void MainWindowClosing::mainWindowClosed() {
    if (terminating()) return;
    // Without a tray nothing would bring the window back: closing quits whatever the choice.
    const bool hasTray = actions_.hasTray && actions_.hasTray();
    if (!hasTray || settings_.closeWindowBehavior() == CloseWindowBehavior::Quit) {
        quitSoon();
        return;
    }
    if (actions_.hideMainWindow) actions_.hideMainWindow();
    QTimer::singleShot(0, this, [this] {
        if (terminating() || !settings_.markCloseHintShownIfNeeded()) return;
        QPointer<MainWindowClosing> self(this);
        auto quitInstead = [self] {
            if (!self) return;
            self->settings_.setCloseWindowBehavior(CloseWindowBehavior::Quit);
            if (self->actions_.quit) self->actions_.quit();
        };
        if (actions_.showCloseHint) {
            actions_.showCloseHint(std::move(quitInstead));
        } else {
            showCloseHintBox(std::move(quitInstead));
        }
    });
}

QWidget* MainWindowClosing::showCloseHintBox(std::function<void()> quitInstead, QWidget* over) {
    auto* box = new QMessageBox(QMessageBox::Information, MainWindow::title(), SettingsStrings::closeHintTitle(),
                                QMessageBox::NoButton, over);
    box->setObjectName(QStringLiteral("closeHint"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(SettingsStrings::closeHintBody());
    QPushButton* gotIt = box->addButton(SettingsStrings::gotIt(), QMessageBox::AcceptRole);
    QPushButton* quit = box->addButton(SettingsStrings::closeHintQuitInstead(), QMessageBox::DestructiveRole);
    box->setDefaultButton(gotIt);
    QObject::connect(quit, &QPushButton::clicked, box, [quitInstead = std::move(quitInstead)] {
        if (quitInstead) quitInstead();
    });
    // Answered by a signal, no nested event loop; the window under it stays usable.
    box->setWindowModality(Qt::NonModal);
    box->show();
    return box;
}

}  // namespace qiv
