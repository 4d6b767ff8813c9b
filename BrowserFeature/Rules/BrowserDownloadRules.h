#pragma once

#include "BrowserFeature/Rules/BrowserDownloadKind.h"

#include <QtCore/QUrl>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace qiv {

// The pure rules every part of the download manager shares: file kinds and
// badges, size, speed and time texts, progress, bidirectional isolation, safe
// and unique file names, dangerous types. No state, no file system. Names are
// UTF-8; a name never exceeds `maxNameBytes` bytes, which Linux accepts.
class BrowserDownloadRules {
public:
    BrowserDownloadRules() = delete;

    static constexpr std::size_t maxNameBytes = 240;

    // Lower-case extensions that run code or change the system when opened,
    // including the Linux desktop's own launchers and packages.
    static const std::unordered_set<std::string>& dangerousExtensions();

    // Lower-cased; none for "name", ".hidden", "name." or an extension with a space.
    static std::optional<std::string> pathExtension(std::string_view name);
    static BrowserDownloadKind kind(std::string_view name, const std::optional<std::string>& mimeType = {});
    // "JPEG", "MOBI"; "文件" without an extension.
    static std::string badge(std::string_view name);
    // By the extension left once trailing dots and spaces are trimmed.
    static bool isDangerous(std::string_view name);
    // "512 字节", "1.5 KB", "1235 GB"; "大小未知" for a negative count.
    static std::string byteText(std::int64_t bytes);
    // "1.5 KB/s"; "0 字节/s" for a speed that is not positive and finite.
    static std::string speedText(double bytesPerSecond);
    // "剩余 2 分钟"; nothing for a time that is not positive and finite, or
    // whose count does not fit 64 bits.
    static std::optional<std::string> remainingText(double seconds);
    // 0...1; nothing for a total below 1.
    static std::optional<double> fraction(std::int64_t received, std::int64_t total);
    // Between U+2068 and U+2069, so right-to-left text cannot reorder what surrounds it.
    static std::string isolated(std::string_view text);
    // The last path piece, without controls and direction marks, ":" as "-",
    // trimmed, without leading dots or spaces (never hidden), shortened;
    // nothing when nothing is left.
    static std::optional<std::string> sanitized(std::string_view proposed);
    // At most `maxNameBytes` bytes, keeping the extension (lower-cased) and
    // whole characters; an over-long extension is shortened too.
    static std::string truncated(std::string_view name);
    static std::string fileName(const std::optional<std::string>& suggested, const std::optional<QUrl>& url);
    // "a (2).pdf", "a (3).pdf", ... up to 9999, then a random tag; fitted to
    // `maxNameBytes` by shortening the base.
    static std::string uniqueName(std::string_view name, const std::function<bool(const std::string&)>& taken);
};

}  // namespace qiv
