#include "QivBrowser/App/Services/UpdateFeed.h"

#include <openssl/evp.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace qiv {

namespace {

constexpr qsizetype updateFeedKeySize = 32;
constexpr qsizetype updateFeedSignatureSize = 64;
constexpr std::int64_t updateFeedMaxBuild = 999'999'999;

// Strict Base64: the canonical padded form only.
std::optional<QByteArray> updateFeedBase64(const QByteArray& text) {
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.toBase64() != text) return std::nullopt;
    return decoded.decoded;
}

}  // namespace

bool UpdateFeed::signatureValid(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey) {
    if (publicKey.size() != updateFeedKeySize || signature.size() != updateFeedSignatureSize) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    std::size_t(publicKey.size())),
        &EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            std::size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                            std::size_t(message.size())) == 1;
}

std::optional<UpdateFeed> UpdateFeed::verified(const QByteArray& body, std::string_view publicKey) {
    const auto key = updateFeedBase64(QByteArray(publicKey.data(), qsizetype(publicKey.size())));
    if (!key) return std::nullopt;
    const qsizetype lineEnd = body.indexOf('\n');
    if (lineEnd < 0) return std::nullopt;
    const auto signature = updateFeedBase64(body.left(lineEnd));
    const QByteArray document = body.mid(lineEnd + 1);
    if (!signature || !signatureValid(document, *signature, *key)) return std::nullopt;

    const auto json = nlohmann::json::parse(document.constBegin(), document.constEnd(), nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto build = json.find("build");
    const auto version = json.find("version");
    const auto page = json.find("download_page");
    if (build == json.end() || !build->is_number_integer() || version == json.end() || !version->is_string() ||
        page == json.end() || !page->is_string()) {
        return std::nullopt;
    }
    const auto number = build->get<std::int64_t>();
    if (number < 1 || number > updateFeedMaxBuild) return std::nullopt;
    return UpdateFeed{
        .build = number, .version = version->get<std::string>(), .downloadPage = page->get<std::string>()};
}

}  // namespace qiv
