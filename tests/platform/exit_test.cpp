// Exit procedures run last-registered first, each once.
#include <gtest/gtest.h>

#include <string>

#include "platform/messages.h"

namespace {
// Each procedure appends its digit, so the string records the order the procedures ran in.
std::string g_order;
void first() { g_order += "1"; }
void second() { g_order += "2"; }
void third() { g_order += "3"; }
}  // namespace

TEST(ExitProcedures, RunInReverseOrderOfRegistrationOnce) {
    g_order.clear();
    registerExitProcedure(first);
    registerExitProcedure(second);
    registerExitProcedure(third);
    runExitProcedures();
    EXPECT_EQ(g_order, "321");
    // A second run appends nothing, so each registered procedure runs at most once.
    runExitProcedures();
    EXPECT_EQ(g_order, "321");
}

TEST(ExitProcedures, FatalErrorRunsThemAndExitsWithStatusOne) {
    // A death test runs in a child process. The child must exit with status 1, and stderr must
    // show the error message before the cleanup's line.
    EXPECT_EXIT(
        {
            registerExitProcedure([] { std::fputs("cleanup-ran\n", stderr); });
            fatalError("\"abc\" is an invalid float");
        },
        ::testing::ExitedWithCode(1), "invalid float(.|\n)*cleanup-ran");
}
