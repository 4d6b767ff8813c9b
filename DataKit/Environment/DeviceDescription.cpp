#include "DataKit/Environment/DeviceDescription.h"

#include "CoreKit/DeviceInfo.h"
#include "CoreKit/Unicode.h"

#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QSysInfo>

#include <array>

namespace qiv::DeviceDescription {
namespace {

// Texts board makers leave in the DMI fields when they name nothing.
constexpr std::array<std::string_view, 8> placeholders{
    "to be filled by o.e.m.", "system product name", "system manufacturer", "default string",
    "not applicable",         "not specified",       "none",                "o.e.m.",
};

std::optional<std::string> usableText(std::optional<std::string_view> raw) {
    if (!raw) return std::nullopt;
    std::string_view bytes = *raw;
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    // QString repairs invalid sequences with U+FFFD.
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).trimmed();
    if (text.isEmpty()) return std::nullopt;
    const std::string lowered = text.toLower().toStdString();
    for (const std::string_view placeholder : placeholders) {
        if (lowered == placeholder) return std::nullopt;
    }
    std::u32string scalars = unicode::toScalars(text.toStdString());
    if (scalars.size() > maxModelLength) scalars.resize(maxModelLength);
    return unicode::fromScalars(scalars);
}

std::optional<QByteArray> readDMI(const char* name) {
    QFile file(QStringLiteral("/sys/class/dmi/id/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.read(4096);
}

std::optional<std::string_view> viewOf(const std::optional<QByteArray>& bytes) {
    if (!bytes) return std::nullopt;
    return std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size()));
}

}  // namespace

std::string modelFromDMI(std::optional<std::string_view> productName, std::optional<std::string_view> vendor) {
    if (auto text = usableText(productName)) return *text;
    if (auto text = usableText(vendor)) return *text;
    return fallbackModel;
}

std::string model() {
    const auto product = readDMI("product_name");
    const auto vendor = readDMI("sys_vendor");
    return modelFromDMI(viewOf(product), viewOf(vendor));
}

std::string osVersionFromRelease(std::string_view release, std::string_view kernelVersion) {
    const QString text = QString::fromUtf8(release.data(), static_cast<qsizetype>(release.size())).trimmed();
    if (text.isEmpty() || text == QLatin1String("unknown")) return std::string(kernelVersion);
    return unicode::graphemePrefix(text.toStdString(), maxOSVersionLength);
}

std::string osVersionFromNames(std::string_view prettyName, std::string_view release, std::string_view kernelVersion) {
    QString text = QString::fromUtf8(prettyName.data(), static_cast<qsizetype>(prettyName.size())).trimmed();
    if (text.isEmpty() || text == QLatin1String("unknown")) return osVersionFromRelease(release, kernelVersion);
    // "Fedora Linux 40 (Workstation Edition)": the edition goes before the release would be cut.
    if (unicode::graphemeCount(text.toStdString()) > maxOSVersionLength && text.endsWith(QLatin1Char(')'))) {
        const qsizetype open = text.lastIndexOf(QLatin1Char('('));
        if (open > 0) {
            const QString shorter = text.left(open).trimmed();
            if (!shorter.isEmpty()) text = shorter;
        }
    }
    return unicode::graphemePrefix(text.toStdString(), maxOSVersionLength);
}

std::string osVersion() {
    return osVersionFromNames(QSysInfo::prettyProductName().toStdString(), QSysInfo::productVersion().toStdString(),
                              DeviceInfo::osVersion());
}

DeviceMetaDTO meta() {
    return DeviceMetaDTO{model(), osVersion()};
}

}  // namespace qiv::DeviceDescription
