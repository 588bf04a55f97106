// Attributes with their DrAttributes columns, added and removed together,
// and the reference files a book or an attachment carries, replaced together.
#include <gtest/gtest.h>

#include "base_support.h"
#include "dbops/drawings/attributes.h"
#include "dbops/drawings/references.h"
#include "dbops/sql/statements.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"

namespace {

class AttributeWriters : public bt::CatalogTest {
protected:
    // The condition 1 = 0 gives the field list without reading a row. Field names are lowered
    // before comparing, so the name passed in must be in lower case.
    bool hasColumn(const std::string& name) {
        dataaccess::CAdoRecordset rs;
        EXPECT_TRUE(rs.Open(conn().connection(), "SELECT * FROM drattributes WHERE 1 = 0", adodb::adOpenForwardOnly,
                            adodb::adLockReadOnly, adodb::adUseClient));
        for (long i = 0; i < rs.m_pRecordset->FieldCount(); ++i) {
            std::string n = rs.m_pRecordset->Fields(i).Name();
            // The cast keeps tolower defined for bytes above 127, which a signed char would pass
            // as negative.
            for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (n == name) return true;
        }
        return false;
    }
};

TEST_P(AttributeWriters, AnAttributeComesWithItsColumnOrNotAtAll) {
    dbops::NewAttribute a;
    a.name = "会签";
    a.defaultValue = "无";
    a.length = 30;
    // The catalog starts with 18 attributes, so the first one added gets id 19 and the column a19.
    EXPECT_EQ(dbops::AddAttribute(conn(), a), 19);
    EXPECT_EQ(row("SELECT name, dvalue, atype, required, length FROM attributes WHERE id = 19", 5),
              (std::vector<std::string>{"会签", "无", "3", "0", "30"}));
    EXPECT_TRUE(hasColumn("a19"));
    // The column can take the length it was given, no more.
    exec("INSERT INTO drattributes (fid, sid, pid, a19) VALUES (1, 0, 1, ?)", {std::string(30, 'x')});

    // A column of the next id already there: the row goes back with it.
    exec("ALTER TABLE drattributes ADD a20 VARCHAR(10)");
    a.name = "另一个";
    // The next id is 20, but a20 was added by hand above, so the new column cannot be made and the
    // attribute row must not stay either.
    EXPECT_EQ(dbops::AddAttribute(conn(), a), -1);
    EXPECT_EQ(count("attributes", "id = 20"), 0);
    for (int length : {0, 4001}) {
        a.length = length;
        EXPECT_EQ(dbops::AddAttribute(conn(), a), -1) << length;
    }
    // Still the 18 from the start and the one added: neither the clash nor the two refused lengths
    // left a row.
    EXPECT_EQ(count("attributes"), 19);
    int id = 0;
    EXPECT_EQ(dbops::FindAttributeByName(conn(), "会签", id), 1);
    EXPECT_EQ(id, 19);
    EXPECT_EQ(dbops::FindAttributeByName(conn(), "没有", id), 0);
}

// Result 1 means the attribute and its column are gone, 0 that a value kept both, -1 that the id
// was refused. Blanks of any number count as no value.
TEST_P(AttributeWriters, OnlyAColumnWithoutValuesIsRemoved) {
    struct Case {
        const char* name;
        const char* value;  // in a drawing's row; null for none
        int result;
    } cases[] = {
        {"a value", "张三", 0},
        {"one blank", " ", 1},
        {"blanks", "   ", 1},
        {"empty", "", 1},
        {"null", nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dbops::NewAttribute a;
        a.name = c.name;
        const int id = dbops::AddAttribute(conn(), a);
        // An id above 18 makes sure the removal below works on the attribute just added, not on
        // one the catalog came with.
        ASSERT_GT(id, 18);
        const std::string column = "a" + std::to_string(id);
        // Leaves at most this case's row in the table, so an earlier case's value cannot affect
        // the result.
        exec("DELETE FROM drattributes");
        // A placeholder can stand for a value but not for a column name, so the name is joined
        // into the text; it is built from the integer id.
        if (c.value) exec("INSERT INTO drattributes (fid, sid, pid, " + column + ") VALUES (1, 0, 1, ?)", {std::string(c.value)});
        EXPECT_EQ(dbops::RemoveAttribute(conn(), id), c.result);
        EXPECT_EQ(hasColumn(column), c.result == 0);
        EXPECT_EQ(count("attributes", "id = ?", {id}), c.result == 0 ? 1 : 0);
    }
    EXPECT_EQ(dbops::RemoveAttribute(conn(), 0), -1);
}

TEST_P(AttributeWriters, AnOwnersReferenceFilesAreReplacedTogether) {
    zt::TempDir dir;
    zt::WriteFile(dir.file("a.dxf"), std::string(3000, 'a'));
    zt::WriteFile(dir.file("b.dxf"), "bb");
    exec("INSERT INTO drfilexref (id, fid, version, type, filepath, filesize, flag) VALUES (10, 7, 0, 'dxf', 'old.dxf', 1, 4)");
    // Differs from the row above in its flag, so it must survive. Its id 40 is also the highest,
    // which is why the new rows get 41 and 42.
    exec("INSERT INTO drfilexref (id, fid, version, type, filepath, filesize, flag) VALUES (40, 7, 0, 'dxf', 'kept.dxf', 1, 3)");
    const std::vector<std::string> paths{dir.file("a.dxf"), dir.file("b.dxf")};
    {
        dbops::stmt::Transaction tx(conn());
        ASSERT_TRUE(tx.begun());
        EXPECT_TRUE(dbops::StoreOwnerReferenceFiles(conn(), 7, 4, paths));
        EXPECT_TRUE(tx.commit());
    }
    EXPECT_EQ(column("SELECT id FROM drfilexref WHERE flag = 4 ORDER BY id"), (std::vector<std::string>{"41", "42"}));
    // The path is stored without its directory, and the 3000 bytes appear as 2, which agrees with
    // whole units of 1024 (3000 / 1024 = 2).
    EXPECT_EQ(row("SELECT fid, version, type, filepath, filesize FROM drfilexref WHERE id = 41", 5),
              (std::vector<std::string>{"7", "0", "dxf", "a.dxf", "2"}));
    // The owner's earlier row of that kind goes; its row of another kind stays.
    EXPECT_EQ(column("SELECT id FROM drfilexref WHERE fblob IS NULL"), std::vector<std::string>{"40"});

    // The second file's bytes are refused: neither row stays.
    catalog().refuse("no_second", "UPDATE", "drfilexref", "new.filepath = 'b.dxf'");
    {
        dbops::stmt::Transaction tx(conn());
        ASSERT_TRUE(tx.begun());
        // The transaction is left without a commit, so the first file's row goes together with the
        // second's.
        EXPECT_FALSE(dbops::StoreOwnerReferenceFiles(conn(), 8, 4, paths));
    }
    EXPECT_EQ(count("drfilexref", "fid = 8"), 0);
    // Without a transaction of the caller's it keeps its own.
    EXPECT_FALSE(dbops::StoreOwnerReferenceFiles(conn(), 8, 3, paths));
    EXPECT_EQ(count("drfilexref", "fid = 8"), 0);
    // The failed calls were for owner 8; owner 7 still has the files stored earlier.
    EXPECT_EQ(column("SELECT id FROM drfilexref WHERE fid = 7 AND flag = 4 ORDER BY id"),
              (std::vector<std::string>{"41", "42"}));
}

// A TEST_P suite runs only when instantiated; this runs the tests above on the engines.
ZT_INSTANTIATE_ENGINES(AttributeWriters);

}  // namespace
