#include "QivBrowser/App/Services/SystemNotice.h"

#include "DesignKit/Views/QivPlainText.h"
#include "QivBrowser/Lifecycle/MainWindow.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace qiv {

QMessageBox* SystemNotice::show(const QString& objectName, const QString& title, const QString& text,
                                std::optional<Choice> choice) {
    auto* box = new QMessageBox(QMessageBox::Information, MainWindow::title(), title);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (!text.isEmpty()) box->setInformativeText(text);
    qivPlainMessageBox(*box);
    // Wide enough that a sentence stays on one line.
    box->setStyleSheet(QStringLiteral("QLabel#qt_msgbox_informativelabel { min-width: 280px; }"));
    if (choice) {
        QPushButton* confirm = box->addButton(choice->confirm, QMessageBox::AcceptRole);
        box->addButton(choice->dismiss, QMessageBox::RejectRole);
        box->setDefaultButton(confirm);
        QObject::connect(confirm, &QPushButton::clicked, box, [onConfirm = std::move(choice->onConfirm)] {
            if (onConfirm) onConfirm();
        });
    } else {
        box->setDefaultButton(box->addButton(SettingsStrings::ok(), QMessageBox::AcceptRole));
    }
    box->open();
    box->raise();
    box->activateWindow();
    return box;
}

}  // namespace qiv
