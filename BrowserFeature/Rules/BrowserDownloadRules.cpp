#include "BrowserFeature/Rules/BrowserDownloadRules.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
#include "CoreKit/Unicode.h"

#include <QtCore/QByteArray>
#include <QtCore/QUuid>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace qiv {
namespace {

constexpr std::array<std::string_view, 10> packageExtensions{"apk", "xapk", "apks", "dmg", "pkg",
                                                             "mpkg", "app", "ipa", "exe", "msi"};
constexpr std::array<std::string_view, 6> videoExtensions{"mp4", "mov", "mkv", "avi", "webm", "m4v"};
constexpr std::array<std::string_view, 9> imageExtensions{"jpg", "jpeg", "png", "gif", "webp",
                                                          "heic", "svg", "bmp", "tiff"};
constexpr std::array<std::string_view, 14> documentExtensions{"pdf", "doc", "docx", "xls", "xlsx", "ppt",
                                                              "pptx", "txt", "pages", "numbers", "key", "rtf",
                                                              "csv", "md"};
constexpr std::array<std::string_view, 8> archiveExtensions{"zip", "rar", "7z", "tar", "gz", "tgz", "bz2", "xz"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, const std::optional<std::string>& extension) {
    return extension && std::find(list.begin(), list.end(), *extension) != list.end();
}

bool browserDownloadRulesStartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Invisible or reordering scalars that must not reach a file name.
bool isRemovedFromNames(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// Whole characters off the end while the text is longer than `bytes`.
void dropCharactersUntil(std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return;
    std::vector<std::string> characters = unicode::graphemes(text);
    std::size_t size = text.size();
    while (size > bytes && !characters.empty()) {
        size -= characters.back().size();
        characters.pop_back();
    }
    text.clear();
    for (const std::string& c : characters) text += c;
}

// Scalars off the end while over `bytes`: for one character longer than the
// whole limit (a base letter with hundreds of combining marks).
void dropScalarsUntil(std::string& text, std::size_t bytes) {
    std::u32string scalars = unicode::toScalars(text);
    while (text.size() > bytes && !scalars.empty()) {
        scalars.pop_back();
        text = unicode::fromScalars(scalars);
    }
}

std::string firstCharacter(std::string_view text) {
    return unicode::graphemePrefix(text, 1);
}

// base + suffix within `maxNameBytes`: the base shrinks first, keeping its
// first character; then the suffix; a single over-long character is cut by scalars.
std::string fitted(std::string base, std::string suffix) {
    const std::size_t limit = BrowserDownloadRules::maxNameBytes;
    const std::size_t budget = suffix.size() < limit ? limit - suffix.size() : 1;
    const std::string first = firstCharacter(base);
    dropCharactersUntil(base, budget);
    // A name that starts with "." would be hidden: the base keeps a character.
    if (base.empty()) base = first;
    if (base.size() + suffix.size() <= limit) return base + suffix;
    // The suffix nearly fills the limit by itself: shorten the extension too.
    if (base.size() < limit) dropCharactersUntil(suffix, limit - base.size());
    std::string name = base + suffix;
    if (name.size() > limit) dropScalarsUntil(name, limit);
    return name;
}

std::string decimal(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    std::string text = buffer;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
    return text;
}

// Rounded half away from zero; nothing when it does not fit 64 bits.
std::optional<std::int64_t> roundedCount(double value) {
    const double rounded = std::round(value);
    if (!std::isfinite(rounded) || std::fabs(rounded) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

}  // namespace

const std::unordered_set<std::string>& BrowserDownloadRules::dangerousExtensions() {
    static const std::unordered_set<std::string> extensions = [] {
        const char* const words[] = {
            "app", "pkg", "mpkg", "dmg", "iso", "img", "command", "tool", "sh", "bash", "zsh", "csh",
            "ksh", "fish", "py", "pl", "rb", "php", "scpt", "scptd", "applescript", "workflow",
            "action", "terminal", "jar", "dylib", "bundle", "plugin", "kext", "prefpane", "saver",
            "osax", "xpc", "webloc", "inetloc", "fileloc", "url", "exe", "msi", "bat", "cmd", "ps1",
            "vbs", "js", "jse", "apk", "xapk", "apks", "ipa", "deb", "rpm", "run", "bin",
            "configprofile", "mobileconfig",
            // Launchers and packages of the Linux desktop, and what runs once
            // placed where the desktop or the loader looks: shared libraries,
            // ELF programs, user units, zipped Python programs, session and
            // KDE launchers.
            "desktop", "appimage", "flatpakref", "flatpak", "snap", "so", "elf", "service", "pyz",
            "xsession", "kdesktop",
        };
        std::unordered_set<std::string> set;
        set.reserve(std::size(words));
        for (const char* word : words) set.insert(word);
        return set;
    }();
    return extensions;
}

std::optional<std::string> BrowserDownloadRules::pathExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view extension = name.substr(dot + 1);
    if (extension.empty() || extension.find(' ') != std::string_view::npos) return std::nullopt;
    return unicode::lowercased(extension);
}

BrowserDownloadKind BrowserDownloadRules::kind(std::string_view name, const std::optional<std::string>& mimeType) {
    const auto extension = pathExtension(name);
    const std::string type = mimeType ? unicode::lowercased(*mimeType) : std::string();
    if (listed(packageExtensions, extension)) return BrowserDownloadKind::Package;
    if (browserDownloadRulesStartsWith(type, "video/") || listed(videoExtensions, extension))
        return BrowserDownloadKind::Video;
    if (browserDownloadRulesStartsWith(type, "image/") || listed(imageExtensions, extension))
        return BrowserDownloadKind::Image;
    if (type == "application/pdf" || browserDownloadRulesStartsWith(type, "text/") ||
        listed(documentExtensions, extension)) {
        return BrowserDownloadKind::Document;
    }
    if (type.find("zip") != std::string::npos || listed(archiveExtensions, extension)) {
        return BrowserDownloadKind::Archive;
    }
    return BrowserDownloadKind::Other;
}

std::string BrowserDownloadRules::badge(std::string_view name) {
    const auto extension = pathExtension(name);
    if (!extension) return BrowserStrings::downloadKindFile().toStdString();
    return unicode::graphemePrefix(unicode::uppercased(*extension), 4);
}

bool BrowserDownloadRules::isDangerous(std::string_view name) {
    // "x.desktop." and "x.desktop " still open as launchers: the type is the
    // one left once trailing dots and spaces are gone.
    std::u32string scalars = unicode::toScalars(name);
    while (!scalars.empty() && (scalars.back() == U'.' || unicode::isWhitespace(scalars.back()))) scalars.pop_back();
    const auto extension = pathExtension(unicode::fromScalars(scalars));
    return extension && dangerousExtensions().contains(*extension);
}

std::string BrowserDownloadRules::byteText(std::int64_t bytes) {
    if (bytes < 0) return BrowserStrings::downloadSizeUnknown().toStdString();
    if (bytes < 1000) return std::to_string(bytes) + BrowserStrings::downloadBytesSuffix().toStdString();
    static constexpr std::array<std::pair<std::int64_t, std::string_view>, 3> units{{
        {1'000'000'000, "GB"},
        {1'000'000, "MB"},
        {1'000, "KB"},
    }};
    for (const auto& [threshold, unit] : units) {
        if (threshold > bytes) continue;
        const double quotient = static_cast<double>(bytes) / static_cast<double>(threshold);
        const std::string number =
            quotient >= 100 ? std::to_string(static_cast<std::int64_t>(std::round(quotient))) : decimal(quotient);
        return number + " " + std::string(unit);
    }
    return {};
}

std::string BrowserDownloadRules::speedText(double bytesPerSecond) {
    if (!std::isfinite(bytesPerSecond) || bytesPerSecond <= 0) return BrowserStrings::downloadNoSpeed().toStdString();
    // Past 64 bits the count is clamped: still a text, never a crash.
    const std::int64_t bytes = roundedCount(bytesPerSecond).value_or(INT64_MAX);
    return byteText(bytes) + "/s";
}

std::optional<std::string> BrowserDownloadRules::remainingText(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return std::nullopt;
    if (seconds < 60)
        return BrowserStrings::downloadRemainingPrefix().toStdString() +
               std::to_string(std::max<std::int64_t>(*roundedCount(seconds), 1)) +
               BrowserStrings::downloadSecondsSuffix().toStdString();
    if (seconds < 3600)
        return BrowserStrings::downloadRemainingPrefix().toStdString() + std::to_string(*roundedCount(seconds / 60)) +
               BrowserStrings::downloadMinutesSuffix().toStdString();
    const auto hours = roundedCount(seconds / 3600);
    if (!hours) return std::nullopt;
    return BrowserStrings::downloadRemainingPrefix().toStdString() + std::to_string(*hours) +
           BrowserStrings::downloadHoursSuffix().toStdString();
}

std::optional<double> BrowserDownloadRules::fraction(std::int64_t received, std::int64_t total) {
    if (total < 1) return std::nullopt;
    return std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0);
}

std::string BrowserDownloadRules::isolated(std::string_view text) {
    if (text.empty()) return {};
    return "\u2068" + std::string(text) + "\u2069";
}

std::optional<std::string> BrowserDownloadRules::sanitized(std::string_view proposed) {
    std::string path(proposed);
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string_view last;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) last = std::string_view(path).substr(start, end - start);
        start = end + 1;
    }
    std::u32string kept;
    for (char32_t c : unicode::toScalars(last)) {
        if (isRemovedFromNames(c)) continue;
        kept.push_back(c == U':' ? U'-' : c);
    }
    std::string name = unicode::trimWhitespace(unicode::fromScalars(kept));
    // Dots and spaces off the front until neither leads: ". .bashrc" must not
    // come out as the hidden ".bashrc", nor ". ." as ".".
    while (!name.empty() && name.front() == '.') {
        name.erase(0, std::min(name.find_first_not_of('.'), name.size()));
        name = unicode::trimWhitespace(name);
    }
    if (name.empty()) return std::nullopt;
    return truncated(name);
}

std::string BrowserDownloadRules::truncated(std::string_view name) {
    if (name.size() <= maxNameBytes) return std::string(name);
    const auto extension = pathExtension(name);
    if (!extension) return fitted(std::string(name), {});
    return fitted(std::string(name.substr(0, name.rfind('.'))), "." + *extension);
}

std::string BrowserDownloadRules::fileName(const std::optional<std::string>& suggested,
                                           const std::optional<QUrl>& url) {
    if (auto name = sanitized(suggested.value_or(std::string()))) return *name;
    if (url) {
        const QStringList pieces = url->path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!pieces.isEmpty()) {
            const QByteArray encoded = pieces.last().toUtf8();
            const QByteArray decoded = QByteArray::fromPercentEncoding(encoded);
            // Escapes that decode to no valid text: the escaped form is still a name.
            const std::string component = unicode::isValidUtf8(decoded.toStdString()) ? decoded.toStdString()
                                                                                       : encoded.toStdString();
            if (auto name = sanitized(component)) return *name;
        }
    }
    return BrowserStrings::downloadFallbackName().toStdString();
}

std::string BrowserDownloadRules::uniqueName(std::string_view name,
                                             const std::function<bool(const std::string&)>& taken) {
    const std::string whole(name);
    if (!taken(whole)) return whole;
    std::string base = whole;
    std::string suffix;
    if (pathExtension(name)) {
        const std::size_t dot = name.rfind('.');
        base = std::string(name.substr(0, dot));
        suffix = std::string(name.substr(dot));  // as written
    }
    for (int counter = 2; counter <= 9999; ++counter) {
        const std::string candidate = fitted(base, " (" + std::to_string(counter) + ")" + suffix);
        if (!taken(candidate)) return candidate;
    }
    const std::string tag = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8).toStdString();
    return fitted(base, " (" + tag + ")" + suffix);
}

}  // namespace qiv
