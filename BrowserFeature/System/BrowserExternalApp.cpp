#include "BrowserFeature/System/BrowserExternalApp.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace qiv {
namespace {

// Long enough for a desktop's own lookup tool, short enough not to freeze a confirmation.
constexpr int xdgMimeTimeoutMs = 2000;

QString environmentPath(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QStringList environmentList(const char* name, const QString& fallback) {
    return environmentPath(name, fallback).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QStringList dataDirs() {
    QStringList dirs{environmentPath("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"))};
    dirs += environmentList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    return dirs;
}

QStringList configDirs() {
    QStringList dirs{environmentPath("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"))};
    dirs += environmentList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    return dirs;
}

// The value escapes of the desktop entry format.
QString unescaped(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        if (next == QLatin1Char('s')) out += QLatin1Char(' ');
        else if (next == QLatin1Char('n')) out += QLatin1Char('\n');
        else if (next == QLatin1Char('t')) out += QLatin1Char('\t');
        else if (next == QLatin1Char('r')) out += QLatin1Char('\r');
        else out += next;
    }
    return out;
}

// The key=value lines of one [group] of an INI-like desktop file. Read by hand:
// QSettings mangles keys such as "Name[zh_CN]" and values holding ";".
QHash<QString, QString> readGroup(const QString& path, const QString& group) {
    QHash<QString, QString> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return entries;
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == header;
            continue;
        }
        if (!inGroup) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) continue;
        const QString key = line.left(equals).trimmed();
        // The first occurrence of a key counts.
        if (!entries.contains(key)) entries.insert(key, unescaped(line.mid(equals + 1).trimmed()));
    }
    return entries;
}

QString withoutDesktopSuffix(const QString& fileName) {
    static const QString suffix = QStringLiteral(".desktop");
    if (fileName.endsWith(suffix, Qt::CaseInsensitive)) return fileName.chopped(suffix.size());
    return fileName;
}

std::optional<QString> runXdgMime(const QString& scheme, bool& ran) {
    ran = false;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (program.isEmpty()) return std::nullopt;
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("x-scheme-handler/") + scheme});
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(xdgMimeTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    ran = true;
    const QString id = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (id.isEmpty()) return std::nullopt;
    return id;
}

}  // namespace

const QStringList& BrowserExternalApp::interfaceLanguages() {
    static const QStringList languages{QStringLiteral("zh_CN")};
    return languages;
}

std::optional<QString> BrowserExternalApp::displayName(const QUrl& url, const HandlerLookup& lookup) {
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty()) return std::nullopt;
    const auto id = lookup(scheme);
    if (!id || id->isEmpty()) return std::nullopt;
    return displayName(*id, interfaceLanguages());
}

QString BrowserExternalApp::displayName(const QString& desktopFileID, const QStringList& preferredLanguages) {
    if (const auto path = desktopFilePath(desktopFileID)) {
        if (auto name = localizedName(*path, preferredLanguages)) return *name;
    }
    return withoutDesktopSuffix(QFileInfo(desktopFileID).fileName());
}

std::optional<QString> BrowserExternalApp::localizedName(const QString& desktopFilePath,
                                                         const QStringList& preferredLanguages) {
    const auto entries = readGroup(desktopFilePath, QStringLiteral("Desktop Entry"));
    QStringList keys;
    for (const QString& language : preferredLanguages) keys << QStringLiteral("Name[%1]").arg(language);
    keys << QStringLiteral("Name");
    for (const QString& key : keys) {
        const QString value = entries.value(key).trimmed();
        if (!value.isEmpty()) return value;
    }
    return std::nullopt;
}

std::optional<QString> BrowserExternalApp::defaultHandler(const QString& scheme) {
    bool ran = false;
    auto id = runXdgMime(scheme, ran);
    if (ran) return id;
    return defaultHandlerFromMimeApps(scheme);
}

std::optional<QString> BrowserExternalApp::defaultHandlerFromMimeApps(const QString& scheme) {
    const QString key = QStringLiteral("x-scheme-handler/") + scheme.toLower();
    QStringList desktops;
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        desktops << desktop.toLower();
    }
    QStringList folders = configDirs();
    for (const QString& data : dataDirs()) folders << data + QStringLiteral("/applications");
    for (const QString& folder : folders) {
        QStringList lists;
        for (const QString& desktop : desktops) lists << folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
        lists << folder + QStringLiteral("/mimeapps.list");
        for (const QString& list : lists) {
            const QString value = readGroup(list, QStringLiteral("Default Applications")).value(key);
            for (const QString& id : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const QString trimmed = id.trimmed();
                if (desktopFilePath(trimmed)) return trimmed;
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> BrowserExternalApp::desktopFilePath(const QString& desktopFileID) {
    // An id is a file name: anything with a path in it is not ours to follow.
    if (desktopFileID.isEmpty() || desktopFileID.contains(QLatin1Char('/')) || desktopFileID.startsWith(QLatin1Char('.'))) {
        return std::nullopt;
    }
    QStringList relatives{desktopFileID};
    for (qsizetype dash = desktopFileID.indexOf(QLatin1Char('-')); dash > 0;
         dash = desktopFileID.indexOf(QLatin1Char('-'), dash + 1)) {
        QString nested = desktopFileID;
        nested[dash] = QLatin1Char('/');
        relatives << nested;
    }
    for (const QString& data : dataDirs()) {
        for (const QString& relative : relatives) {
            const QString path = data + QStringLiteral("/applications/") + relative;
            if (QFileInfo(path).isFile()) return path;
        }
    }
    return std::nullopt;
}

}  // namespace qiv
