#pragma once

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

#include <string>
#include <string_view>

// Diagnostics go through Qt's categorised logging under one subsystem name,
// one category per area ("com.veltrasso.client.network", ...). Messages are
// Chinese. Values that must stay out of logs are passed through redact(), and
// e-mail addresses only through maskEmail().
namespace qiv::Log {

inline constexpr const char* subsystem = "com.veltrasso.client";

const QLoggingCategory& app();
const QLoggingCategory& network();
const QLoggingCategory& auth();
const QLoggingCategory& storage();
const QLoggingCategory& config();
const QLoggingCategory& telemetry();
const QLoggingCategory& vpn();
const QLoggingCategory& tunnel();
const QLoggingCategory& ui();

// A category of its own under the subsystem, created once per name and kept
// for the life of the process.
const QLoggingCategory& logger(std::string_view category);

// The text written in place of a private value.
inline constexpr const char* redactedText = "<private>";
QString redact(const QString& value);

// "a***@example.com": the first character and the domain; "***" when there is
// no "@" or it comes first.
std::string maskEmail(std::string_view email);

// The first `prefix` and last `suffix` characters around "…"; all asterisks
// when nothing would be hidden.
std::string mask(std::string_view text, std::size_t prefix, std::size_t suffix);

}  // namespace qiv::Log
