#include "DomainKit/Browser/BrowserAssistRequest.h"

#include "CoreKit/Unicode.h"
#include "DomainKit/DomainError.h"

namespace qiv {
namespace {

std::string checkedText(std::string_view text) {
    std::string trimmed = unicode::trimWhitespace(text);
    if (trimmed.empty()) throw DomainError::validation("请输入内容后再提交");
    if (auto problem = BrowserAssistRequest::textLengthProblem(trimmed)) throw DomainError::validation(*problem);
    return trimmed;
}

}  // namespace

BrowserAssistRequest BrowserAssistRequest::translate(std::string_view text, BrowserAssistTarget target) {
    return {BrowserAssistKind::Translate, checkedText(text), target, std::nullopt, std::nullopt};
}

BrowserAssistRequest BrowserAssistRequest::support(std::string_view text) {
    return {BrowserAssistKind::Support, checkedText(text), std::nullopt, std::nullopt, std::nullopt};
}

BrowserAssistRequest BrowserAssistRequest::vision(Bytes image) {
    if (image.empty()) throw DomainError::validation("请选择图片");
    if (image.size() > maxImageBytes) throw DomainError::validation("图片过大（超过 6 MB），请选择较小的图片");
    return {BrowserAssistKind::Vision, std::nullopt, std::nullopt, std::move(image), std::nullopt};
}

BrowserAssistRequest BrowserAssistRequest::transcribe(Bytes audio) {
    if (audio.empty()) throw DomainError::validation("录音无法识别，请重新录制");
    return {BrowserAssistKind::Transcribe, std::nullopt, std::nullopt, std::nullopt, std::move(audio)};
}

std::optional<std::string> BrowserAssistRequest::textLengthProblem(std::string_view text) {
    if (unicode::scalarCount(text) <= maxTextCodePoints) return std::nullopt;
    return "内容过长（最多 " + std::to_string(maxTextCodePoints) + " 个字符），请删减或分段后重试";
}

}  // namespace qiv
