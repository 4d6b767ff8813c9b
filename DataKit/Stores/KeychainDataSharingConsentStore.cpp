#include "DataKit/Stores/KeychainDataSharingConsentStore.h"

#include "CoreKit/Log.h"

#include <QString>

namespace qiv {

QCoro::Task<std::set<DataSharingConsent>> KeychainDataSharingConsentStore::read() {
    std::optional<Bytes> bytes;
    try {
        bytes = secureStore_.get(storageKey);
    } catch (const std::exception&) {
        co_return std::set<DataSharingConsent>{};
    }
    if (!bytes) co_return std::set<DataSharingConsent>{};
    // Invalid UTF-8 is replaced, so a damaged item reads as unknown words.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
    co_return DataSharing::decodeStored(text.toStdString());
}

QCoro::Task<void> KeychainDataSharingConsentStore::write(std::set<DataSharingConsent> granted) {
    const std::string text = DataSharing::encodeStored(granted);
    try {
        secureStore_.set(Bytes(text.begin(), text.end()), storageKey);
    } catch (const std::exception& error) {
        qCCritical(Log::storage()).noquote()
            << QStringLiteral("保存数据处理同意失败：%1").arg(QString::fromUtf8(error.what()));
    }
    co_return;
}

}  // namespace qiv
