#include "DomainKit/Browser/BrowserAssistFailure.h"

#include "DomainKit/DomainError.h"

#include <array>
#include <string_view>
#include <utility>

namespace qiv {
namespace {

// Validation reasons the service sends, compared exactly.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> validationTexts{{
    {"text_too_long", "内容过长（最多 6000 个字符），请删减或分段后重试"},
    {"unsupported_source_language",
     "暂不支持这段文字的原文语言，或无法确定语言；目前支持中、英、日、韩、法、德、西、俄、越、泰、高棉语"},
    {"output_truncated", "译文过长，请分段翻译"},
    {"image_too_large", "图片过大（超过 6 MB），请选择较小的图片"},
    {"image_dimensions", "图片尺寸过大，请选择 4096 × 4096 像素以内的图片"},
    {"image_format", "图片格式无法识别，请换一张 JPEG、PNG 或 WebP 图片"},
    {"image", "图片格式无法识别，请换一张 JPEG、PNG 或 WebP 图片"},
    {"audio", "录音格式无法识别或超过 30 秒，请重新录制"},
    {"text", "请输入内容后再提交"},
}};

std::string_view validationFallback(BrowserAssistKind kind) {
    switch (kind) {
        case BrowserAssistKind::Translate: return "无法翻译这段内容：可能过长或原文语言暂不支持，请修改后重试";
        case BrowserAssistKind::Vision: return "图片无法识别，请换一张 JPEG 或 PNG 图片";
        case BrowserAssistKind::Support: return "问题内容不符合要求，请修改后重试";
        case BrowserAssistKind::Transcribe: return "录音无法识别，请重新录制";
    }
    return "";
}

std::string_view unavailable(BrowserAssistKind kind) {
    switch (kind) {
        case BrowserAssistKind::Translate: return "翻译服务暂不可用，请稍后重试。输入内容已保留。";
        case BrowserAssistKind::Vision: return "识图服务暂不可用，图片已保留，可稍后重试";
        case BrowserAssistKind::Support: return "客服服务暂不可用，请稍后重试。输入内容已保留。";
        case BrowserAssistKind::Transcribe: return "语音识别暂不可用，请重试或直接输入";
    }
    return "";
}

std::string_view domainText(const DomainError& error, BrowserAssistKind kind) {
    switch (error.kind()) {
        case DomainError::Kind::RateLimited:
            return error.reason() == "daily_quota" ? "今日使用次数已用完，请明天再试"
                                                   : "使用过于频繁或服务繁忙，请稍后再试";
        case DomainError::Kind::Validation:
            for (const auto& [reason, text] : validationTexts) {
                if (error.reason() == reason) return text;
            }
            return validationFallback(kind);
        case DomainError::Kind::Server:
            if (error.serverCode() == 5002) return "处理超时，请稍后重试";
            break;
        case DomainError::Kind::Network: return "网络连接失败，请检查网络后重试";
        default: break;
    }
    return unavailable(kind);
}

}  // namespace

std::string BrowserAssistFailure::message(std::exception_ptr error, BrowserAssistKind kind) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const DomainError& domain) {
        return std::string(domainText(domain, kind));
    } catch (...) {
    }
    return std::string(unavailable(kind));
}

}  // namespace qiv
