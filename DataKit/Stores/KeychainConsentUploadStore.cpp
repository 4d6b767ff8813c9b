#include "DataKit/Stores/KeychainConsentUploadStore.h"

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Log.h"

namespace qiv {

namespace {

const nlohmann::json* member(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> stringMember(const nlohmann::json& object, const char* name) {
    const nlohmann::json* value = member(object, name);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace

std::string KeychainConsentUploadStore::encode(const ConsentUploadState& state) {
    nlohmann::json pending = nlohmann::json::array();
    for (std::size_t index = 0; index < state.pending.size(); ++index) {
        const PendingConsent& entry = state.pending[index];
        // A date the text form cannot carry would be dropped on the next read.
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(entry.record.at.time_since_epoch()).count();
        if (ms < JSONCoding::earliestWritableMilliseconds || ms > JSONCoding::latestWritableMilliseconds) {
            throw JSONEncodingError("pending[" + std::to_string(index) + "].at", "日期超出可写范围");
        }
        pending.push_back({{"account", entry.accountId},
                           {"at", JSONCoding::formatDate(entry.record.at)},
                           {"doc", entry.record.doc},
                           {"granted", entry.record.granted},
                           {"id", entry.id},
                           {"version", entry.record.version}});
    }
    return JSONCoding::encodeValue({{"backfilled", state.backfilledAccounts}, {"pending", pending}, {"v", 1}});
}

std::optional<PendingConsent> KeychainConsentUploadStore::decodePending(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    auto id = stringMember(value, "id");
    auto account = stringMember(value, "account");
    auto doc = stringMember(value, "doc");
    auto version = stringMember(value, "version");
    const nlohmann::json* granted = member(value, "granted");
    const auto atText = stringMember(value, "at");
    if (!id || !account || !doc || !version || granted == nullptr || !granted->is_boolean() || !atText) {
        return std::nullopt;
    }
    const auto at = JSONCoding::parseDate(*atText);
    if (!at) return std::nullopt;
    return PendingConsent{std::move(*id), std::move(*account),
                          ConsentRecord{std::move(*doc), std::move(*version), granted->get<bool>(), *at}};
}

std::optional<ConsentUploadState> KeychainConsentUploadStore::decode(std::string_view text) {
    nlohmann::json json;
    try {
        json = JSONCoding::parse(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!json.is_object()) return std::nullopt;
    ConsentUploadState state;
    if (const nlohmann::json* pending = member(json, "pending"); pending != nullptr && pending->is_array()) {
        for (const auto& element : *pending) {
            if (auto entry = decodePending(element)) state.pending.push_back(std::move(*entry));
        }
    }
    if (const nlohmann::json* accounts = member(json, "backfilled"); accounts != nullptr && accounts->is_array()) {
        for (const auto& element : *accounts) {
            if (element.is_string() && !element.get_ref<const std::string&>().empty()) {
                state.backfilledAccounts.push_back(element.get<std::string>());
            }
        }
    }
    return state;
}

QCoro::Task<ConsentUploadState> KeychainConsentUploadStore::read() {
    std::optional<Bytes> bytes;
    try {
        bytes = secureStore_.get(storageKey);
    } catch (const std::exception& error) {
        qCCritical(Log::storage()).noquote()
            << QStringLiteral("读取同意记录上报状态失败：%1").arg(QString::fromUtf8(error.what()));
        co_return ConsentUploadState::empty();
    }
    if (!bytes || bytes->empty()) co_return ConsentUploadState::empty();
    auto state = decode(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!state) {
        qCCritical(Log::storage()).noquote() << QStringLiteral("同意记录上报状态无法识别，按空状态处理");
        co_return ConsentUploadState::empty();
    }
    co_return std::move(*state);
}

QCoro::Task<void> KeychainConsentUploadStore::write(ConsentUploadState state) {
    try {
        // Encoded first: a state that cannot be written must not replace the stored queue.
        const std::string text = encode(state);
        secureStore_.set(Bytes(text.begin(), text.end()), storageKey);
    } catch (const std::exception& error) {
        qCCritical(Log::storage()).noquote()
            << QStringLiteral("保存同意记录上报状态失败：%1").arg(QString::fromUtf8(error.what()));
    }
    co_return;
}

}  // namespace qiv
