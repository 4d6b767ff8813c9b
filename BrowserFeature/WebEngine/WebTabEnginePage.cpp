#include "BrowserFeature/WebEngine/WebTabEnginePage.h"

#include <QtCore/QPointer>
#include <QtWebEngineCore/QWebEngineFullScreenRequest>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace qiv {

namespace {

// A page may write any amount; a box shows a readable part of it.
constexpr qsizetype pageDialogMaxShown = 2000;

QString pageDialogText(const QString& text) {
    if (text.size() <= pageDialogMaxShown) return text;
    qsizetype cut = pageDialogMaxShown;
    if (text.at(cut).isLowSurrogate()) --cut;
    return text.left(cut) + QStringLiteral("…");
}

// The page's box: its title names the site, its text is the page's, as plain text.
QDialog* makePageDialog(QWidget* parent, const QString& title, const QString& message,
                        QDialogButtonBox::StandardButtons buttons, QLineEdit** field, const QString& fieldText) {
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    auto* label = new QLabel(dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setText(pageDialogText(message));
    label->setMinimumWidth(280);
    label->setMaximumWidth(480);
    layout->addWidget(label);
    if (field) {
        *field = new QLineEdit(dialog);
        (*field)->setText(pageDialogText(fieldText));
        layout->addWidget(*field);
    }
    auto* box = new QDialogButtonBox(buttons, dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(box);
    return dialog;
}

// Runs the box and deletes it, unless its parent took it along meanwhile.
int runPageDialog(QDialog* made) {
    const QPointer<QDialog> dialog(made);
    const int answer = dialog->exec();
    delete dialog.data();
    return answer;
}

}  // namespace

QString WebTabEnginePage::siteName(const QUrl& origin) {
    QString host = origin.host(QUrl::FullyDecoded);
    if (host.isEmpty()) return QStringLiteral("此网页");
    if (host.contains(u':')) host = u'[' + host + u']';
    return origin.port() > 0 ? host + u':' + QString::number(origin.port()) : host;
}

WebTabEnginePage::WebTabEnginePage(QWebEngineProfile* profile) : QWebEnginePage(profile) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.accept(); });
}

bool WebTabEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    return decide && decide(url, type, isMainFrame);
}

// Qt's own boxes are titled in English with the whole address; these are
// ours. The engine waits for the answer, so each box runs modally.
void WebTabEnginePage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) {
    runPageDialog(makePageDialog(QWebEngineView::forPage(this),
                                 QString::fromUtf8(alertTitle).arg(siteName(securityOrigin)), msg,
                                 QDialogButtonBox::Ok, nullptr, {}));
}

bool WebTabEnginePage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
    return runPageDialog(makePageDialog(QWebEngineView::forPage(this),
                                        QString::fromUtf8(confirmTitle).arg(siteName(securityOrigin)), msg,
                                        QDialogButtonBox::Ok | QDialogButtonBox::Cancel, nullptr, {})) ==
           QDialog::Accepted;
}

bool WebTabEnginePage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                                        QString* result) {
    QLineEdit* made = nullptr;
    QDialog* dialog = makePageDialog(QWebEngineView::forPage(this),
                                     QString::fromUtf8(promptTitle).arg(siteName(securityOrigin)), msg,
                                     QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &made, defaultValue);
    // Read before the box goes.
    QString typed;
    QObject::connect(dialog, &QDialog::accepted, dialog, [&typed, made] { typed = made->text(); });
    if (runPageDialog(dialog) != QDialog::Accepted) return false;
    if (result) *result = typed;
    return true;
}

}  // namespace qiv
