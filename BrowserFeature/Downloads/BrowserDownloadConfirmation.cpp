#include "BrowserFeature/Downloads/BrowserDownloadConfirmation.h"

#include "BrowserFeature/Rules/BrowserDownloadRules.h"
#include "BrowserFeature/Texts/BrowserStrings.h"

namespace qiv {

std::string BrowserDownloadConfirmation::badge() const {
    return BrowserDownloadRules::badge(fileName);
}

BrowserDownloadKind BrowserDownloadConfirmation::kind() const {
    return BrowserDownloadRules::kind(fileName);
}

std::string BrowserDownloadConfirmation::displayFileName() const {
    return fileName.empty() ? std::string() : BrowserDownloadRules::isolated(fileName);
}

std::string BrowserDownloadConfirmation::displayDetail() const {
    std::string text = expectedBytes >= 0 ? BrowserDownloadRules::byteText(expectedBytes)
                                          : BrowserStrings::downloadSizeUnknown().toStdString();
    if (!host.empty()) text += " · " + BrowserDownloadRules::isolated(host);
    return text;
}

std::optional<std::string> BrowserDownloadConfirmation::sourceLine() const {
    if (!downloadHost) return std::nullopt;
    return BrowserStrings::downloadFromPrefix().toStdString() +
           (downloadHost->empty() ? std::string() : BrowserDownloadRules::isolated(*downloadHost));
}

}  // namespace qiv
