#include "DomainKit/DomainError.h"
#include "DomainKit/Operations/InviteUseCase.h"
#include "DomainKit/Operations/OperationsPolicy.h"
#include "DomainKit/Operations/ServiceCenterUseCase.h"

#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qiv {
namespace {

// Records the writes; answers every one at once.
class OperationsUseCasesTestRepository final : public OperationsRepository {
public:
    QCoro::Task<OperationsContentPage> content(OperationsContentKind kind, std::string after, CancelToken) override {
        contentAsked.push_back({kind, after});
        co_return OperationsContentPage{{}, "next"};
    }
    QCoro::Task<void> readNotice(std::string noticeId, std::string key, CancelToken) override {
        writes.push_back({noticeId, key});
        if (failRead) throw DomainError::business(3920, "消息不存在或已下线");
        co_return;
    }
    QCoro::Task<OperationsTicketPage> tickets(std::string, CancelToken) override {
        throw std::logic_error("unused");
        co_return OperationsTicketPage{};
    }
    QCoro::Task<OperationsTicketWriteResult> writeTicket(std::optional<std::string>, std::optional<std::string>,
                                                         std::string, std::string, CancelToken) override {
        throw std::logic_error("unused");
        co_return OperationsTicketWriteResult{};
    }
    QCoro::Task<OperationsInvite> invite(CancelToken) override { co_return OperationsInvite{"QIVDM1", 1, false, {}}; }
    QCoro::Task<void> bindInvite(std::string code, std::string key, CancelToken) override {
        writes.push_back({code, key});
        co_return;
    }
    QCoro::Task<std::int64_t> claimInvite(std::string key, CancelToken) override {
        writes.push_back({"claim", key});
        co_return 604800;
    }

    struct Write {
        std::string subject;
        std::string key;
    };
    std::vector<std::pair<OperationsContentKind, std::string>> contentAsked;
    std::vector<Write> writes;
    bool failRead = false;
};

struct OperationsUseCasesTest : ::testing::Test {
    std::shared_ptr<OperationsUseCasesTestRepository> repository = std::make_shared<OperationsUseCasesTestRepository>();
    ServiceCenterUseCase serviceCenter{repository, &OperationsPolicy::makeIdempotencyKey};
    InviteUseCase invite{repository, &OperationsPolicy::makeIdempotencyKey};
};

TEST_F(OperationsUseCasesTest, MarkReadSendsOnlyForANoticeNotKnownToBeRead) {
    OperationsContent notice;
    notice.id = "n-1";
    notice.read = true;
    EXPECT_EQ(test::runTask(serviceCenter.markRead(notice)), notice);
    EXPECT_TRUE(repository->writes.empty());

    notice.read = std::nullopt;
    const OperationsContent marked = test::runTask(serviceCenter.markRead(notice));
    EXPECT_EQ(marked.read, true);
    ASSERT_EQ(repository->writes.size(), 1u);
    EXPECT_EQ(repository->writes[0].subject, "n-1");
    EXPECT_EQ(repository->writes[0].key.size(), 24u);

    repository->failRead = true;
    EXPECT_THROW(test::runTask(serviceCenter.markRead(notice)), DomainError);
    EXPECT_NE(repository->writes[1].key, repository->writes[0].key);

    const OperationsContentPage page = test::runTask(serviceCenter.load(OperationsContentKind::Notices, "c1"));
    EXPECT_EQ(page.nextCursor, "next");
    EXPECT_EQ(repository->contentAsked.back(), std::make_pair(OperationsContentKind::Notices, std::string("c1")));
}

TEST_F(OperationsUseCasesTest, BindSendsTheNormalisedCodeAndRefusesABadOneUnsent) {
    EXPECT_EQ(test::runTask(invite.bind(" Ab-C1 23 ")), "AbC123");
    ASSERT_EQ(repository->writes.size(), 1u);
    EXPECT_EQ(repository->writes[0].subject, "AbC123");
    EXPECT_EQ(test::runTask(invite.bind("ABCD-EF01-2345-6789")), "abcdef0123456789");

    try {
        test::runTask(invite.bind("QIVDé1"));
        ADD_FAILURE() << "a bad code was sent";
    } catch (const DomainError& error) {
        EXPECT_EQ(error, DomainError::validation("邀请码为 6 位大小写字母和数字，请检查后重试"));
    }
    EXPECT_EQ(repository->writes.size(), 2u);

    EXPECT_EQ(test::runTask(invite.claim()), 604800);
    EXPECT_EQ(test::runTask(invite.claim()), 604800);
    EXPECT_NE(repository->writes[2].key, repository->writes[3].key);
}

}  // namespace
}  // namespace qiv
