#include "DataKit/Environment/DeviceDescription.h"

#include "CoreKit/DeviceInfo.h"
#include "CoreKit/Unicode.h"

#include <QtCore/QFile>
#include <QtCore/QString>

namespace qiv::DeviceDescription {

std::string modelFromRaw(std::optional<std::string_view> raw) {
    if (!raw) return fallbackModel;
    std::string_view bytes = *raw;
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    // QString repairs invalid sequences with U+FFFD.
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).trimmed();
    std::u32string scalars = unicode::toScalars(text.toStdString());
    if (scalars.empty()) return fallbackModel;
    if (scalars.size() > maxModelLength) scalars.resize(maxModelLength);
    return unicode::fromScalars(scalars);
}

std::string model() {
    QFile file(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (!file.open(QIODevice::ReadOnly)) return modelFromRaw(std::nullopt);
    const QByteArray raw = file.read(4096);
    return modelFromRaw(std::string_view(raw.constData(), static_cast<std::size_t>(raw.size())));
}

DeviceMetaDTO meta() {
    return DeviceMetaDTO{model(), DeviceInfo::osVersion()};
}

}  // namespace qiv::DeviceDescription
