// The caller's transaction and the department edits through the loaded library.
#include <gtest/gtest.h>

#include "frame_support.h"
#include "testing/fixtures.h"

namespace {

using Values = std::vector<std::string>;

class TransactionExports : public vt::EngineTest {};

TEST_P(TransactionExports, TransactionConnectionOpensOnceAndAnswersEachCall) {
    auto start = VT_BIND(lib(), StartDBTransaction);
    auto rollback = VT_BIND(lib(), ReturnDBTransaction);
    auto commit = VT_BIND(lib(), EndDBTransaction);
    EXPECT_EQ(rollback(), 0);
    EXPECT_EQ(commit(), 0);

    ASSERT_EQ(start(nullptr), 1);
    // The shared connection goes on working beside the caller's transaction.
    EXPECT_EQ(column("SELECT loginname FROM users WHERE userid = 1"), Values{"admin"});
    EXPECT_EQ(rollback(), 1);
    EXPECT_EQ(rollback(), 0);  // no transaction left to roll back

    // A second start keeps the connection it has.
    ASSERT_EQ(start("Data Source=sqlite:/nonexistent;Initial Catalog=none"), 1);
    EXPECT_EQ(commit(), 1);
}

TEST_P(TransactionExports, DepartmentEdits) {
    auto update = VT_BIND(lib(), updateDepName);
    auto remove = VT_BIND(lib(), delDepName);
    ASSERT_TRUE(VT_BIND(lib(), ExecuteSQL)("DELETE FROM department", nullptr));
    EXPECT_EQ(update(0, 0, "Design"), 1);
    EXPECT_EQ(update(0, 1, "Structure"), 2);
    EXPECT_EQ(update(0, 1, "Water"), 3);
    EXPECT_EQ(update(0, 1, "Structure"), -2);
    EXPECT_EQ(update(0, 0, "Structure"), 4);
    EXPECT_EQ(update(3, 1, "Structure"), 3);
    EXPECT_EQ(column("SELECT count(*) FROM department WHERE name = 'Structure'"), Values{"3"});
    EXPECT_EQ(remove(1), 0);
    EXPECT_EQ(column("SELECT id FROM department ORDER BY id"), (Values{"2", "3", "4"}));
}

// A department of a name that differs from its sibling's only in the case of
// a letter is the sibling: one answer on both engines, whatever the letter.
TEST_P(TransactionExports, DepartmentNamesDifferingOnlyInTheCaseOfAnyLetterAreOne) {
    auto update = VT_BIND(lib(), updateDepName);
    struct Case {
        const char* what;
        std::string stored, asked;
        bool same;
    };
    const Case cases[] = {
        {"an ASCII letter", "de部", "DE部", true},
        {"a Latin letter with an accent", "dé部", "DÉ部", true},
        {"full-width letters", "ｄｅ部", "ＤＥ部", true},
        {"a Greek letter", "σ部", "Σ部", true},
        {"another letter", "dé部", "dè部", false},
        {"a full-width letter beside its ASCII one", "ｄ部", "d部", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(VT_BIND(lib(), ExecuteSQL)("DELETE FROM department", nullptr));
        ASSERT_EQ(update(0, 1, c.stored), 1);
        EXPECT_EQ(update(0, 1, c.asked), c.same ? -2 : 2);
        EXPECT_EQ(column("SELECT count(*) FROM department"), Values{c.same ? "1" : "2"});
    }
}

ZT_INSTANTIATE_ENGINES(TransactionExports);

}  // namespace
