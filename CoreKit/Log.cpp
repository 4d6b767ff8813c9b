#include "CoreKit/Log.h"

#include "CoreKit/Unicode.h"

#include <map>
#include <memory>
#include <mutex>

namespace qiv::Log {
namespace {

struct CategoryRegistry {
    std::mutex lock;
    // QLoggingCategory keeps a pointer to its name, so names live here too.
    std::map<std::string, std::pair<std::unique_ptr<std::string>, std::unique_ptr<QLoggingCategory>>, std::less<>>
        categories;
};

CategoryRegistry& registry() {
    static CategoryRegistry instance;
    return instance;
}

}  // namespace

const QLoggingCategory& logger(std::string_view category) {
    auto& reg = registry();
    std::lock_guard guard(reg.lock);
    auto it = reg.categories.find(category);
    if (it == reg.categories.end()) {
        auto name = std::make_unique<std::string>(std::string(subsystem) + "." + std::string(category));
        auto cat = std::make_unique<QLoggingCategory>(name->c_str(), QtInfoMsg);
        it = reg.categories.emplace(std::string(category), std::make_pair(std::move(name), std::move(cat))).first;
    }
    return *it->second.second;
}

const QLoggingCategory& app() {
    static const QLoggingCategory& c = logger("app");
    return c;
}
const QLoggingCategory& network() {
    static const QLoggingCategory& c = logger("network");
    return c;
}
const QLoggingCategory& auth() {
    static const QLoggingCategory& c = logger("auth");
    return c;
}
const QLoggingCategory& storage() {
    static const QLoggingCategory& c = logger("storage");
    return c;
}
const QLoggingCategory& config() {
    static const QLoggingCategory& c = logger("config");
    return c;
}
const QLoggingCategory& telemetry() {
    static const QLoggingCategory& c = logger("telemetry");
    return c;
}
const QLoggingCategory& vpn() {
    static const QLoggingCategory& c = logger("vpn");
    return c;
}
const QLoggingCategory& tunnel() {
    static const QLoggingCategory& c = logger("tunnel");
    return c;
}
const QLoggingCategory& ui() {
    static const QLoggingCategory& c = logger("ui");
    return c;
}

QString redact(const QString&) {
    return QString::fromLatin1(redactedText);
}

std::string maskEmail(std::string_view email) {
    const auto at = email.find('@');
    if (at == std::string_view::npos || at == 0) return "***";
    return unicode::graphemePrefix(email, 1) + "***" + std::string(email.substr(at));
}

std::string mask(std::string_view text, std::size_t prefix, std::size_t suffix) {
    const std::size_t length = unicode::graphemeCount(text);
    if (prefix + suffix >= length) return std::string(length, '*');
    const std::string head = unicode::graphemePrefix(text, prefix);
    const std::string tail = suffix == 0 ? std::string() : unicode::graphemeSuffix(text, suffix);
    return head + "\u2026" + tail;
}

}  // namespace qiv::Log
