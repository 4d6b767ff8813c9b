#include "BrowserFeature/Downloads/BrowserDownloadItem.h"

#include "BrowserFeature/Rules/BrowserDownloadRules.h"

namespace qiv {

BrowserDownloadItem::BrowserDownloadItem(std::string id, std::string fileName, QUrl fileURL,
                                         std::optional<QUrl> sourceURL, std::string host,
                                         std::optional<std::string> mimeType, std::int64_t totalBytes,
                                         std::int64_t receivedBytes, State state, bool canResume, Date createdAt,
                                         std::optional<Date> finishedAt, bool isIncognito,
                                         std::optional<std::string> publicResourceKind)
    : id_(std::move(id)),
      fileName(std::move(fileName)),
      fileURL(std::move(fileURL)),
      sourceURL(std::move(sourceURL)),
      host(std::move(host)),
      mimeType(std::move(mimeType)),
      publicResourceKind(std::move(publicResourceKind)),
      totalBytes(totalBytes),
      receivedBytes(receivedBytes),
      state(std::move(state)),
      canResume(canResume),
      createdAt(createdAt),
      finishedAt(finishedAt),
      isIncognito(isIncognito) {}

BrowserDownloadKind BrowserDownloadItem::kind() const {
    return BrowserDownloadRules::kind(fileName, mimeType);
}

}  // namespace qiv
