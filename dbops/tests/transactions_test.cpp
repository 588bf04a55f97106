#include "dbops/org/departments.h"
#include "dbops/sql/caller_transaction.h"

#include <gtest/gtest.h>

#include "base_support.h"
#include "testing/fixtures.h"

namespace {

using bt::CatalogTest;

const char* const kUnreachable = "Data Source=sqlite:/nonexistent;Initial Catalog=x";

class Transactions : public CatalogTest {};

TEST_P(Transactions, CallersTransactionOnItsOwnConnection) {
    dataaccess::CAdoDatabase tx;
    EXPECT_EQ(dbops::ReturnDBTransaction(tx), 0);
    EXPECT_EQ(dbops::EndDBTransaction(tx), 0);

    ASSERT_EQ(dbops::StartDBTransaction(tx, nullptr), 1);
    EXPECT_EQ(tx.GetConnection()->CommandTimeout(), 0);
    ASSERT_TRUE(tx.Execute("INSERT INTO department (id, name, pid) VALUES (50, 'rolled', 0)"));
    EXPECT_EQ(dbops::ReturnDBTransaction(tx), 1);
    EXPECT_EQ(count("department", "id = 50"), 0);
    // Nothing open any more: the server's refusal is a 0.
    EXPECT_EQ(dbops::ReturnDBTransaction(tx), 0);

    // An open connection is kept, whatever the next caller names.
    ASSERT_EQ(dbops::StartDBTransaction(tx, kUnreachable), 1);
    ASSERT_TRUE(tx.Execute("INSERT INTO department (id, name, pid) VALUES (51, 'kept', 0)"));
    EXPECT_EQ(dbops::EndDBTransaction(tx), 1);
    EXPECT_TRUE(tx.IsOpen());
    EXPECT_EQ(count("department", "id = 51"), 1);
}

TEST_P(Transactions, StartFailsWhenTheConnectionCannotBeOpened) {
    dataaccess::CAdoDatabase tx;
    EXPECT_EQ(dbops::StartDBTransaction(tx, kUnreachable), 0);
    EXPECT_FALSE(tx.IsOpen());
    // The database settings still work afterwards.
    EXPECT_EQ(dbops::StartDBTransaction(tx, nullptr), 1);
    EXPECT_EQ(dbops::EndDBTransaction(tx), 1);
}

TEST_P(Transactions, DepartmentEdits) {
    exec("DELETE FROM department");
    EXPECT_EQ(dbops::updateDepName(conn(), 0, 0, "Design"), 1);  // first of an empty table
    EXPECT_EQ(dbops::updateDepName(conn(), 0, 1, "Structure"), 2);
    EXPECT_EQ(dbops::updateDepName(conn(), 0, 1, "Electric"), 3);

    struct Case {
        int id, parent;
        const char* name;
        int result;
    } cases[] = {
        {0, 1, "Structure", -2},  // the parent has one of that name
        {0, 1, "structure", -2},  // names compare without case
        {0, 0, "Structure", 4},   // another parent may have it
        {0, -1, "Design", -2},    // pid 0 and -1 are both the top
        {3, 1, "Structure", 3},   // a rename is not checked
        {99, 1, "Ghost", 99},     // renaming a missing id changes nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(dbops::updateDepName(conn(), c.id, c.parent, c.name), c.result)
            << c.id << " " << c.parent << " " << c.name;
    EXPECT_EQ(column("SELECT id FROM department WHERE name = 'Structure' ORDER BY id"),
              (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_EQ(count("department"), 4);

    // Deleting a parent leaves its children.
    EXPECT_EQ(dbops::delDepName(conn(), 1), 0);
    EXPECT_EQ(dbops::delDepName(conn(), 1), 0);
    EXPECT_EQ(column("SELECT id FROM department ORDER BY id"),
              (std::vector<std::string>{"2", "3", "4"}));
}

ZT_INSTANTIATE_ENGINES(Transactions);

}  // namespace
