#include "SettingsFeature/System/AutostartEntryController.h"

#include "CoreKit/AtomicFile.h"

#include <QtCore/QDir>
#include <QtCore/QStringList>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <system_error>

namespace qiv {

namespace {

// An autostart entry is a few lines; anything larger is not ours.
constexpr std::size_t autostartEntryMaxBytes = 64 * 1024;

// The keys of an entry's [Desktop Entry] group, the first of each kept.
std::map<QString, QString> autostartEntryMainGroup(const QString& text) {
    std::map<QString, QString> keys;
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
        keys.try_emplace(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

// The program an Exec value runs: its first argument, read back through the
// string escapes and the quoting rules of desktop entries.
QString autostartEntryExecProgram(const QString& exec) {
    QString value;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == u'\\' && i + 1 < exec.size()) {
            const QChar next = exec[++i];
            if (next == u's') {
                value += u' ';
            } else if (next == u'n') {
                value += u'\n';
            } else if (next == u't') {
                value += u'\t';
            } else if (next == u'r') {
                value += u'\r';
            } else {
                value += next;
            }
        } else {
            value += exec[i];
        }
    }
    value.replace(QStringLiteral("%%"), QStringLiteral("%"));
    QString program;
    qsizetype i = 0;
    while (i < value.size() && value[i].isSpace()) ++i;
    if (i < value.size() && value[i] == u'"') {
        for (++i; i < value.size() && value[i] != u'"'; ++i) {
            if (value[i] == u'\\' && i + 1 < value.size()) ++i;
            program += value[i];
        }
        if (i >= value.size()) return {};  // unterminated: the desktop would not run it
        return program;
    }
    for (; i < value.size() && !value[i].isSpace(); ++i) program += value[i];
    return program;
}

bool autostartEntrySameProgram(const QString& named, const QString& program) {
    if (named.isEmpty()) return false;
    if (named == program) return true;
    std::error_code error;
    return std::filesystem::equivalent(named.toStdString(), program.toStdString(), error) && !error;
}

}  // namespace

bool AutostartEntryController::entryStarts(const QString& text, const QString& program) {
    const auto keys = autostartEntryMainGroup(text);
    const auto value = [&](const char* key) {
        const auto found = keys.find(QString::fromLatin1(key));
        return found == keys.end() ? QString() : found->second;
    };
    if (value("Type") != u"Application") return false;
    if (value("Hidden") == u"true") return false;
    if (value("X-GNOME-Autostart-enabled") == u"false") return false;
    return autostartEntrySameProgram(autostartEntryExecProgram(value("Exec")), program);
}

AutostartEntryController::AutostartEntryController(QString program) : program_(std::move(program)) {}

std::filesystem::path AutostartEntryController::entryPath() {
    std::filesystem::path config;
    if (const char* home = std::getenv("XDG_CONFIG_HOME"); home && *home == '/') {
        config = home;
    } else {
        config = std::filesystem::path(QDir::homePath().toStdString()) / ".config";
    }
    return config / "autostart" / entryName;
}

QString AutostartEntryController::execArgument(const QString& program) {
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

QString AutostartEntryController::entryText(const QString& program) {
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

AutostartEntryStatus AutostartEntryController::status() const {
    // The desktop follows a link to its entry, so reading does too.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(entryPath(), error);
    if (error) return AutostartEntryStatus::Disabled;
    const auto text = AtomicFile::read(target, autostartEntryMaxBytes);
    if (!text || !entryStarts(QString::fromStdString(*text), program_)) return AutostartEntryStatus::Disabled;
    return AutostartEntryStatus::Enabled;
}

void AutostartEntryController::setEnabled(bool enabled) {
    const auto path = entryPath();
    if (enabled) {
        if (status() == AutostartEntryStatus::Enabled) return;
        // Replaces whatever lies there, a link included (the rename never writes through it).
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

}  // namespace qiv
