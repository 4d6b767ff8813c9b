#include "TestSupport/RunTask.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <functional>

namespace qiv {
namespace {

// Guards against a compiler that destroys the temporaries of a co_await
// expression twice or not at all (g++ 12 does): every async helper that takes
// a callback depends on this.
struct Counted {
    static inline int live = 0;
    Counted() { ++live; }
    Counted(const Counted&) { ++live; }
    Counted(Counted&&) noexcept { ++live; }
    ~Counted() { --live; }
};

QCoro::Task<int> callFunction(std::function<int()> f) {
    co_return f();
}
template <class F>
QCoro::Task<int> callTemplate(F f) {
    co_return f();
}

TEST(Toolchain, TemporariesOfACoAwaitExpressionAreDestroyedExactlyOnce) {
    Counted::live = 0;
    const int total = test::runTask([]() -> QCoro::Task<int> {
        Counted captured;
        int sum = co_await callFunction([captured] { return 1; });
        sum += co_await callTemplate([captured] { return 2; });
        co_return sum;
    }());
    EXPECT_EQ(total, 3);
    EXPECT_EQ(Counted::live, 0);
}

}  // namespace
}  // namespace qiv
