// Drawing searches with bound values and the creation-day filter, and the
// print-job rows, through the loaded library.
#include <gtest/gtest.h>

#include "frame_support.h"

namespace {

// The time defaults to midnight, so a call with just a date gives the first minute of that day.
win::DateTime at(int y, int m, int d, int h = 0, int mi = 0) {
    win::DateTime t;
    t.year = y;
    t.month = m;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    return t;
}

// The one placeholder is the project, bound as 7. The rows come in order of fid, and no version
// date is selected, so that date has to come from the history rows.
const char* kQuery =
    "SELECT f.fid, f.pid, f.name, f.create_date, a.a7, a.a8 FROM DrFiles f "
    "JOIN DrAttributes a ON a.fid = f.fid WHERE f.pid = ? ORDER BY f.fid";

// Three drawings of project 7 with attributes, made through bound statements. Their times lie at
// the edges of days, which the archive test depends on, and their texts end in blanks where
// trimming is checked.
class Searches : public vt::EngineTest {
protected:
    void SetUp() override {
        vt::EngineTest::SetUp();
        if (IsSkipped()) return;
        const char* file = "INSERT INTO DrFiles (fid, name, pid, create_date) VALUES (?, ?, 7, ?)";
        exec(file, {1, "first  ", at(2024, 3, 1, 0, 0)});
        // One minute before the day ends, while drawing 3 is created at midnight right after it.
        exec(file, {2, "second", at(2024, 3, 10, 23, 59)});
        exec(file, {3, "third", at(2024, 3, 11, 0, 0)});
        for (int fid = 1; fid <= 3; ++fid)
            exec("INSERT INTO DrAttributes (fid, sid, pid, a7, a8) VALUES (?, 1, 7, ?, ?)",
                 {fid, "N-" + std::to_string(fid) + " ", "Plan " + std::to_string(fid)});
        const char* version = "INSERT INTO DrFileHistory (fid, version, actdate) VALUES (?, ?, ?)";
        exec(version, {1, 0, at(2024, 3, 1, 8, 0)});
        // Version 2 goes in before version 1, so taking the row inserted last would give the wrong
        // date. Drawing 3 gets no version at all.
        exec(version, {1, 2, at(2024, 4, 2, 9, 30)});
        exec(version, {1, 1, at(2024, 3, 20, 10, 0)});
        exec(version, {2, 0, at(2024, 3, 10, 23, 59)});
    }
    std::vector<int> fidsOf(const std::vector<vaultdb::DrawingSearchRow>& rows) {
        std::vector<int> f;
        for (const auto& r : rows) f.push_back(r.fid);
        return f;
    }
};

TEST_P(Searches, TheWorkSearchReadsEachRowWithItsNewestVersion) {
    auto search = VT_BIND(lib(), GetAttsForWorkingDataSearch);
    const std::vector<std::string> columns{"a7", "a8", "nosuch"};
    vaultdb::DrawingSearchRow row;
    // One blank row is there beforehand; its fid 0 stays in front of the three found.
    std::vector<vaultdb::DrawingSearchRow> rows(1);  // appended to
    // The first argument limits how many of the columns are read: with 2, the name that the query
    // lacks is not reached.
    ASSERT_TRUE(search(2, kQuery, {7}, columns, row, rows));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(fidsOf(rows), (std::vector<int>{0, 1, 2, 3}));
    const auto& first = rows[1];
    EXPECT_EQ(first.pid, 7);
    EXPECT_EQ(first.name, "first");
    ASSERT_EQ(first.values.size(), 2u);
    EXPECT_EQ(first.values[0].value, "N-1");
    // Just the value is filled in; name and id keep their blank state, empty and -1.
    EXPECT_EQ(first.values[0].name, "");
    EXPECT_EQ(first.values[0].id, -1);
    EXPECT_EQ(first.values[1].value, "Plan 1");
    EXPECT_EQ(first.lastVersionDate, "2024-04-02 09:30:00");
    EXPECT_EQ(rows[3].lastVersionDate, "");  // no version row
    // The work row is left holding the last row read.
    EXPECT_EQ(row.fid, 3);

    // A column the query does not give reads empty; none asked, none read.
    std::vector<vaultdb::DrawingSearchRow> more;
    ASSERT_TRUE(search(3, kQuery, {7}, columns, row, more));
    EXPECT_EQ(more.at(0).values.at(2).value, "");
    more.clear();
    ASSERT_TRUE(search(0, kQuery, {7}, columns, row, more));
    EXPECT_TRUE(more.at(0).values.empty());

    // A value is bound, never spliced: a quote in it finds nothing and harms nothing.
    more.clear();
    const char* byName =
        "SELECT f.fid, f.pid, f.name, a.a7, a.a8 FROM DrFiles f "
        "JOIN DrAttributes a ON a.fid = f.fid WHERE f.name = ?";
    // Finding nothing is a success with an empty list; false is kept for a statement that fails,
    // as at the end of this test.
    EXPECT_TRUE(search(2, byName, {"x' OR '1'='1"}, columns, row, more));
    EXPECT_TRUE(more.empty());
    // This query selects no create_date, and the work search manages without it.
    EXPECT_TRUE(search(2, byName, {"second"}, columns, row, more));
    EXPECT_EQ(fidsOf(more), std::vector<int>{2});
    more.clear();
    EXPECT_FALSE(search(2, "SELECT nothing FROM nowhere", {}, columns, row, more));
}

// The query has no date condition, so the days are filtered by the call itself. A drawing from 10
// March 23:59 passes an end given as 10 March 00:00, because whole days count.
TEST_P(Searches, TheArchiveFilterKeepsBothEndDays) {
    auto search = VT_BIND(lib(), GetAttsForArchiveDataSearch);
    const std::vector<std::string> columns{"a8"};
    struct Case {
        win::DateTime from, to;
        std::vector<int> fids;
        const char* what;
    } cases[] = {
        {at(2024, 3, 1), at(2024, 3, 10), {1, 2}, "both ends, 23:59 on the last day"},
        {at(2024, 3, 10), at(2024, 3, 11), {2, 3}, "a from at midnight keeps its day"},
        {at(2024, 3, 2), at(2024, 3, 9), {}, "between the days"},
        {at(2024, 3, 11), at(2024, 3, 1), {}, "from after to"},
    };
    for (const auto& c : cases) {
        vaultdb::DrawingSearchRow row;
        std::vector<vaultdb::DrawingSearchRow> rows;
        // With the ends in the wrong order the call still succeeds; they are not swapped, and the
        // list stays empty.
        ASSERT_TRUE(search(1, kQuery, {7}, columns, row, rows, c.from, c.to)) << c.what;
        EXPECT_EQ(fidsOf(rows), c.fids) << c.what;
    }
}

TEST_P(Searches, APrintJobIsRecordedAsGiven) {
    auto save = VT_BIND(lib(), SaveFileBatchPrnInfo);
    // The quotes in the printer's name must come back unchanged, so the value may not be cut or
    // doubled.
    EXPECT_EQ(save(1, 3, "A1-0", "HP 'Design' Jet", 10), 1);
    EXPECT_EQ(column("SELECT papersize FROM BatchPrnStat WHERE fid = 1"), std::vector<std::string>{"A1-0"});
    EXPECT_EQ(column("SELECT printername FROM BatchPrnStat WHERE fid = 1"),
              std::vector<std::string>{"HP 'Design' Jet"});
    // The caller gives no time; the call records one itself.
    EXPECT_EQ(column("SELECT COUNT(*) FROM BatchPrnStat WHERE printtime IS NOT NULL"),
              std::vector<std::string>{"1"});
}

ZT_INSTANTIATE_ENGINES(Searches);

}  // namespace
