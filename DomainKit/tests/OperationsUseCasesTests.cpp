#include "DomainKit/tests/OperationsFakes.h"

#include "DomainKit/DomainError.h"
#include "DomainKit/Operations/InviteUseCase.h"
#include "DomainKit/Operations/ServiceCenterUseCase.h"
#include "DomainKit/Operations/SupportTicketUseCase.h"
#include "DomainKit/Operations/TicketSubmission.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qiv::test {
namespace {

// Keys "k1", "k2", ... so a test can tell which key went where.
struct OperationsUseCasesCountingKeys {
    std::shared_ptr<int> made = std::make_shared<int>(0);
    std::function<std::string()> maker() const {
        return [made = made] { return "k" + std::to_string(++*made); };
    }
};

template <class Task>
DomainError operationsUseCasesFailure(Task task) {
    try {
        runTask(std::move(task));
    } catch (const DomainError& error) {
        return error;
    }
    ADD_FAILURE() << "no DomainError";
    return DomainError::unknown("none");
}

TEST(ServiceCenterUseCase, MarkReadSendsOnlyForUnreadItemsWithAFreshKeyEachTime) {
    ScriptedOperationsRepository repository;
    OperationsUseCasesCountingKeys keys;
    const ServiceCenterUseCase useCase(repository, keys.maker());

    const OperationsContent already{.id = "n0", .read = true};
    EXPECT_EQ(runTask(useCase.markRead(already)), already);
    EXPECT_TRUE(repository.readCalls.empty());

    const OperationsContent unknown{.id = "n1", .read = std::nullopt};
    EXPECT_EQ(runTask(useCase.markRead(unknown)).read, true);
    const OperationsContent unread{.id = "n2", .read = false};
    EXPECT_EQ(runTask(useCase.markRead(unread)), unread.markedRead());
    EXPECT_EQ(repository.readCalls,
              (std::vector<std::pair<std::string, std::string>>{{"n1", "k1"}, {"n2", "k2"}}));

    repository.readFailures.push_back(std::make_exception_ptr(DomainError::business(3920, "消息不存在或已下线")));
    EXPECT_EQ(operationsUseCasesFailure(useCase.markRead(unread)).serverCode(), 3920);

    runTask(useCase.load(OperationsContentKind::Faqs, "c9"));
    EXPECT_EQ(repository.contentCalls,
              (std::vector<std::pair<OperationsContentKind, std::string>>{{OperationsContentKind::Faqs, "c9"}}));
}

TEST(SupportTicketUseCase, OneKeyPerMessageAcrossRetriesRenewedOnlyAfter3912) {
    ScriptedOperationsRepository repository;
    OperationsUseCasesCountingKeys keys;
    const SupportTicketUseCase useCase(repository);
    auto submission = std::make_shared<TicketSubmission>(std::nullopt, keys.maker());
    ASSERT_EQ(submission->idempotencyKey(), "k1");

    // Refused input sends nothing and keeps the key.
    const DomainError refused = operationsUseCasesFailure(useCase.submit(submission, std::string(""), "连不上"));
    EXPECT_EQ(refused, DomainError::validation("请填写标题和内容"));
    EXPECT_TRUE(repository.writes.empty());

    repository.ticketFailures = {std::make_exception_ptr(DomainError::network()),
                                 std::make_exception_ptr(DomainError::rateLimited(5)),
                                 std::make_exception_ptr(DomainError::business(3912, "同一幂等键的请求内容不同"))};
    EXPECT_EQ(operationsUseCasesFailure(useCase.submit(submission, std::string(" 无法连接 "), "\n 连不上 \n")),
              DomainError::network());
    // An edited retry still carries the same key.
    EXPECT_EQ(operationsUseCasesFailure(useCase.submit(submission, std::string("无法连接"), "一直连不上")),
              DomainError::rateLimited(5));
    EXPECT_EQ(operationsUseCasesFailure(useCase.submit(submission, std::string("无法连接"), "一直连不上")),
              DomainError::business(3912, "同一幂等键的请求内容不同"));
    EXPECT_EQ(runTask(useCase.submit(submission, std::string("无法连接"), "一直连不上")),
              (OperationsTicketWriteResult{"t-4", "open"}));
    EXPECT_EQ(submission->idempotencyKey(), "k2") << "success does not renew";

    using Write = ScriptedOperationsRepository::TicketWrite;
    EXPECT_EQ(repository.writes, (std::vector<Write>{
                                     {std::nullopt, "无法连接", "连不上", "k1"},
                                     {std::nullopt, "无法连接", "一直连不上", "k1"},
                                     {std::nullopt, "无法连接", "一直连不上", "k1"},
                                     {std::nullopt, "无法连接", "一直连不上", "k2"},
                                 }));
}

TEST(SupportTicketUseCase, AppendingIgnoresTheTitle) {
    ScriptedOperationsRepository repository;
    const SupportTicketUseCase useCase(repository);
    auto submission = std::make_shared<TicketSubmission>(std::string("t-7"));
    const std::string key = submission->idempotencyKey();
    EXPECT_EQ(key.size(), 24u);

    EXPECT_EQ(runTask(useCase.submit(submission, std::string(" "), " 还是不行 ")).id, "t-7");
    // A title the caller passes is neither checked nor sent.
    runTask(useCase.submit(submission, std::string(300, 'x'), "补充"));
    using Write = ScriptedOperationsRepository::TicketWrite;
    EXPECT_EQ(repository.writes,
              (std::vector<Write>{{"t-7", std::nullopt, "还是不行", key}, {"t-7", std::nullopt, "补充", key}}));
    EXPECT_EQ(operationsUseCasesFailure(useCase.submit(submission, std::nullopt, "\u3000\n")),
              DomainError::validation("请填写内容"));
    EXPECT_EQ(repository.writes.size(), 2u);
}

TEST(InviteUseCase, BindNormalisesAndClaimsMakeNewKeys) {
    ScriptedOperationsRepository repository;
    OperationsUseCasesCountingKeys keys;
    const InviteUseCase useCase(repository, keys.maker());

    EXPECT_EQ(runTask(useCase.bind(" aB3-x9Z ")), "aB3x9Z");
    EXPECT_EQ(runTask(useCase.bind("ABCD EF01-2345 6789")), "abcdef0123456789");
    EXPECT_EQ(operationsUseCasesFailure(useCase.bind("\u00C0B3x9Z")),
              DomainError::validation("邀请码为 6 位大小写字母和数字，请检查后重试"));
    EXPECT_EQ(repository.bindCalls, (std::vector<std::pair<std::string, std::string>>{{"aB3x9Z", "k1"},
                                                                                     {"abcdef0123456789", "k2"}}));

    repository.bindFailures.push_back(std::make_exception_ptr(DomainError::business(3802, "不能填写自己的邀请码")));
    EXPECT_EQ(operationsUseCasesFailure(useCase.bind("aB3x9Z")).serverCode(), 3802);

    EXPECT_EQ(runTask(useCase.claim()), 86400);
    EXPECT_EQ(runTask(useCase.claim()), 86400);
    EXPECT_EQ(repository.claimKeys, (std::vector<std::string>{"k4", "k5"}));
    runTask(useCase.load());
    EXPECT_EQ(repository.inviteCalls, 1);
}

}  // namespace
}  // namespace qiv::test
