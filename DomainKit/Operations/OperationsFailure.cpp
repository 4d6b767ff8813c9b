#include "DomainKit/Operations/OperationsFailure.h"

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/DomainError.h"

#include <optional>

namespace qiv {
namespace {

std::optional<DomainError> operationsFailureDomainError(std::exception_ptr error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const DomainError& domain) {
        return domain;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

const std::set<std::int64_t>& OperationsFailure::reloadCodes() {
    static const std::set<std::int64_t> codes{3806, 3910, 3920};
    return codes;
}

std::string OperationsFailure::message(std::exception_ptr error, std::string_view fallback) {
    const auto domain = operationsFailureDomainError(error);
    if (!domain) return std::string(fallback);
    switch (domain->kind()) {
        case DomainError::Kind::Business:
            if (domain->serverCode() == idempotencyKeyReusedCode) {
                return "内容与上次提交不一致，上一次提交可能已成功，请先刷新查看";
            }
            return domain->message();
        case DomainError::Kind::Server: return domain->message();
        case DomainError::Kind::Network: return "网络连接失败，请检查网络后重试";
        // A reply that could not be read is not the network's fault.
        case DomainError::Kind::Decoding: return domain->userMessage();
        case DomainError::Kind::RateLimited:
            if (domain->reason() == "ticket_daily_quota") return "今天提交的新问题已达上限，请明天再试";
            if (domain->reason() == "ticket_message_quota") return "消息发送过于频繁，请稍后再试";
            return "操作过于频繁，请稍后再试";
        case DomainError::Kind::Validation:
            if (domain->reason() == "too_long") return "内容过长，请删减后再提交";
            return std::string(fallback);
        default: return std::string(fallback);
    }
}

bool OperationsFailure::needsReload(std::exception_ptr error) {
    const auto domain = operationsFailureDomainError(error);
    if (!domain || domain->kind() != DomainError::Kind::Business) return false;
    const auto code = domain->serverCode();
    return code && reloadCodes().contains(*code);
}

bool OperationsFailure::isQuiet(std::exception_ptr error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError&) {
        return true;
    } catch (const DomainError& domain) {
        return domain.isSilent();
    } catch (...) {
        return false;
    }
}

}  // namespace qiv
