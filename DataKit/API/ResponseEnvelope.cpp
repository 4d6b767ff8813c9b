#include "DataKit/API/ResponseEnvelope.h"

#include "CoreKit/Log.h"
#include "DomainKit/DomainError.h"

#include <QtCore/QString>

#include <exception>

namespace qiv {
namespace {

// No step of the path "data"."details"."reason" may make the header unreadable.
std::optional<std::string> readDetailsReason(const nlohmann::json* data) {
    if (data == nullptr || !data->is_object()) return std::nullopt;
    const auto details = data->find("details");
    if (details == data->end() || !details->is_object()) return std::nullopt;
    const auto reason = details->find("reason");
    if (reason == details->end() || !reason->is_string()) return std::nullopt;
    return reason->get<std::string>();
}

}  // namespace

APIEnvelopeHeader APIEnvelopeHeader::decode(const JSONObjectReader& reader) {
    return {reader.required<std::int64_t>("code"), reader.optional<std::string>("msg").value_or(""),
            reader.optional<std::string>("request_id"), readDetailsReason(reader.raw("data"))};
}

namespace ResponseEnvelope {

std::optional<APIEnvelopeHeader> readHeader(std::string_view body) {
    try {
        // Keys as written, so "request_id" is matched literally.
        return JSONCoding::decode<APIEnvelopeHeader>(body, /*snakeCaseKeys=*/false);
    } catch (const JSONDecodingError&) {
        return std::nullopt;
    }
}

namespace detail {

void readLoggingFailure(std::string_view operationId, const std::function<void()>& read) {
    try {
        read();
    } catch (const std::exception& error) {
        // The description may quote the reply, which is private.
        qCCritical(Log::network()).noquote()
            << QStringLiteral("%1 解码失败：%2")
                   .arg(QString::fromUtf8(operationId.data(), static_cast<qsizetype>(operationId.size())),
                        Log::redact(QString::fromUtf8(error.what())));
        throw DomainError::decoding();
    }
}

void throwMissingData() {
    throw DomainError::decoding();
}

}  // namespace detail
}  // namespace ResponseEnvelope
}  // namespace qiv
