#include "SettingsFeature/System/LoginItemController.h"

#include "CoreKit/AtomicFile.h"
#include "CoreKit/Log.h"

#include <QtCore/QDir>
#include <QtCore/QStringList>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace qiv {

namespace {

// An autostart entry is a few lines; anything larger is not ours.
constexpr std::size_t loginItemMaxEntryBytes = 64 * 1024;

// The entry's "Hidden" key in its [Desktop Entry] group.
bool loginItemEntryHidden(const QString& text) {
    bool inMainGroup = false;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || line.startsWith(u'#')) continue;
        const auto equals = line.indexOf(u'=');
        if (equals < 0) continue;
        if (line.left(equals).trimmed() == u"Hidden" && line.mid(equals + 1).trimmed() == u"true") return true;
    }
    return false;
}

}  // namespace

LoginItemController::LoginItemController(QString program) : program_(std::move(program)) {}

std::filesystem::path LoginItemController::entryPath() {
    std::filesystem::path config;
    if (const char* home = std::getenv("XDG_CONFIG_HOME"); home && *home == '/') {
        config = home;
    } else {
        config = std::filesystem::path(QDir::homePath().toStdString()) / ".config";
    }
    return config / "autostart" / entryName;
}

QString LoginItemController::execArgument(const QString& program) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    quoted.replace(u'%', QStringLiteral("%%"));
    QString escaped;
    for (const QChar c : quoted) {
        if (c == u'\\') {
            escaped += QStringLiteral("\\\\");
        } else if (c == u'\n') {
            escaped += QStringLiteral("\\n");
        } else if (c == u'\t') {
            escaped += QStringLiteral("\\t");
        } else if (c == u'\r') {
            escaped += QStringLiteral("\\r");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

QString LoginItemController::entryText(const QString& program) {
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Qiv 浏览器\n"
               "Exec=") +
           execArgument(program) +
           QStringLiteral(
               "\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n");
}

LoginItemStatus LoginItemController::status() const {
    const auto text = AtomicFile::read(entryPath(), loginItemMaxEntryBytes);
    if (!text || loginItemEntryHidden(QString::fromStdString(*text))) return LoginItemStatus::Disabled;
    return LoginItemStatus::Enabled;
}

void LoginItemController::setEnabled(bool enabled) {
    const auto path = entryPath();
    if (enabled) {
        if (status() == LoginItemStatus::Enabled) return;
        const std::string text = entryText(program_).toStdString();
        // Readable by the session that starts it, as other autostart entries are.
        using std::filesystem::perms;
        AtomicFile::write(path, text, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
        return;
    }
    std::error_code error;
    const auto kind = std::filesystem::symlink_status(path, error).type();
    if (kind == std::filesystem::file_type::not_found) return;
    if (!std::filesystem::remove(path, error) || error) {
        throw std::system_error(error ? error : std::make_error_code(std::errc::io_error),
                                "the autostart entry was not removed");
    }
}

void LoginItemController::openSystemSettings() {
    qCInfo(Log::app()) << "no desktop page lists autostart entries; nothing opened";
}

}  // namespace qiv
