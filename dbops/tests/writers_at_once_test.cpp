// Writers that take several ids in one transaction, run by several threads at
// once, each on a connection it opens itself, as the drafting module's
// deliverable opens them (its string built at every open): every call is
// kept whole under ids of its own.
#include <gtest/gtest.h>

#include <barrier>
#include <functional>
#include <set>
#include <thread>

#include "base_support.h"
#include "dbops/bookshelf/books.h"
#include "dbops/messages/messages.h"
#include "dataaccess/profile.h"
#include "dbops/review/markups.h"
#include "testing/fixtures.h"

namespace {

// Sizes the barrier, the result list and the expected totals together, so a table that gains 2
// rows per call must gain 12 in all.
constexpr int kWriters = 6;

class WritersAtOnce : public bt::CatalogTest {
protected:
    // The base SetUp may skip the test, which only returns from the base method, so the skip is
    // checked here before any row is written. The profile is switched last, after the seeding is
    // done.
    void SetUp() override {
        bt::CatalogTest::SetUp();
        if (IsSkipped()) return;
        zt::WriteFile(file, "attached bytes");
        zt::WriteFile(ref, "reference bytes");
        // The sender and the receivers of the message writers.
        for (int id : {701, 702, 703})
            sql("INSERT INTO users (userid, firstname) VALUES (" + std::to_string(id) + ", 'u')");
        // The two shelves the books go onto, a public one and the sender's own.
        sql("INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (11, 0, 'pub', 2, 701)");
        sql("INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (12, 0, 'own', 3, 701)");
        dataaccess::test_hooks::UseProfile(&dataaccess::profiles::FolioArx2000);
    }
    // Clears the profile first, so the base teardown and later tests do not run under the one set
    // here.
    void TearDown() override {
        dataaccess::test_hooks::UseProfile(nullptr);
        bt::CatalogTest::TearDown();
    }
    // Runs write(k) for every writer at once and gives what each returned.
    static std::vector<int> atOnce(const std::function<int(dbops::Conn&, int)>& write) {
        // Holds each thread until all six have arrived. The connection is opened after the
        // barrier, so the opens overlap as well as the writes.
        std::barrier start(kWriters);
        // -100 stays where a thread stored nothing and -200 means its connection did not open.
        // Neither equals the 1 a kept call gives, so a failure shows its cause. Each thread writes
        // only its own slot, so no lock is needed.
        std::vector<int> results(kWriters, -100);
        std::vector<std::thread> threads;
        for (int k = 0; k < kWriters; ++k)
            threads.emplace_back([&, k] {
                start.arrive_and_wait();
                dbops::Conn c = dbops::Conn::PerCall();
                results[static_cast<size_t>(k)] = c.ok() ? write(c, k) : -200;
            });
        // The threads hold references to the barrier, the results and write, so all must end
        // before this method returns.
        for (auto& t : threads) t.join();
        return results;
    }
    // Duplicates collapse in the set, so ids shared by two calls lower the result.
    int distinct(const std::string& sql) {
        const auto v = column(sql);
        return static_cast<int>(std::set<std::string>(v.begin(), v.end()).size());
    }

    // Must stay declared before file and ref, whose initialisers call dir.file; members are
    // initialised in declaration order.
    zt::TempDir dir{"dbops-at-once"};
    std::string file = dir.file("a.txt");
    std::string ref = dir.file("ref.dxf");
};

TEST_P(WritersAtOnce, EachCallKeepsItsOwnIdsAndRows) {
    struct Case {
        const char* what;
        std::function<int(dbops::Conn&, int)> write;  // 1 when kept
        std::vector<std::pair<std::string, int>> rowsEach;              // table, rows one call writes
        std::string ownerIds;                                           // of the rows written
        // Two for the book case, where one call puts the book on two shelves: 2 * 6 = 12 different
        // ids are expected.
        int ownersEach = 1;                                             // distinct ones per call
    };
    const std::vector<unsigned> receivers{702, 703};
    const std::vector<Case> cases{
        {"message with a file",
         [&](dbops::Conn& c, int k) {
             dbops::OutgoingMessage m;
             m.subject = "m" + std::to_string(k);
             m.hasAttachment = true;
             m.attachmentPath = file;
             return dbops::SendZmsg(c, m, 701, receivers);
         },
         {{"ztmsg", 1}, {"ztmsg_files", 1}, {"groupmsgtab", 2}},
         "SELECT msgid FROM ztmsg_files"},
        {"exchange",
         [&](dbops::Conn& c, int k) {
             dbops::OutgoingMessage m;
             m.senderId = 701;
             m.subject = "x" + std::to_string(k);
             const std::vector<dbops::ExchangeFile> files{{"a.txt", file, "txt", 0}, {"ref.dxf", ref, "dxf", 1}};
             return dbops::InsertMessageToDB(c, files, {ref}, m, receivers, "", 7, false, 701);
         },
         {{"intermsg", 1}, {"intermsg_dests", 2}, {"intermsg_files", 2}, {"drfilexref", 1}},
         "SELECT fid FROM drfilexref WHERE flag = 3"},
        {"book on two shelves",
         [&](dbops::Conn& c, int k) {
             // The call gives back a collection, so two entries, one for each shelf, are turned
             // into the 1 that the other writers return.
             return dbops::AddBookToShelves(c, 701, "b" + std::to_string(k) + ".dxf", {11, 12}, ref, {ref})
                            .size() == 2
                        ? 1
                        : 0;
         },
         {{"books", 2}, {"ztcatsbooks", 2}, {"drfilexref", 2}},
         "SELECT fid FROM drfilexref WHERE flag = 4", 2},
        {"markup with remarks",
         [&](dbops::Conn& c, int k) {
             const std::vector<dbops::MarkupRemark> notes{{"one", "2024-01-02 03:04:05"}, {"two", "2024-01-02 03:04:06"}};
             return dbops::InsertMarkup(c, "m.dxf", ref, 0, 40, 0, true, notes, 800 + k);
         },
         {{"auditxref", 1}, {"auditrecord", 2}},
         "SELECT auditxrefid FROM auditrecord"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Row counts are compared as differences, since earlier cases write to some of the same
        // tables: drfilexref is used by both exchanges and books.
        std::vector<int> before;
        for (const auto& [table, each] : c.rowsEach) before.push_back(count(table));
        const auto results = atOnce([&](dbops::Conn& conn, int k) { return c.write(conn, k); });
        // Every writer has to succeed; a call that gives up because another was writing fails the
        // case.
        EXPECT_EQ(results, std::vector<int>(kWriters, 1));
        for (size_t i = 0; i < c.rowsEach.size(); ++i)
            EXPECT_EQ(count(c.rowsEach[i].first) - before[i], c.rowsEach[i].second * kWriters) << c.rowsEach[i].first;
        // Row totals alone would still be right if two calls shared an id, so the ids are counted
        // too. This is no difference from a starting value, so the query may select only this
        // case's rows; hence flag 3 for exchanges and flag 4 for books in drfilexref.
        EXPECT_EQ(distinct(c.ownerIds), c.ownersEach * kWriters);
    }
}

ZT_INSTANTIATE_ENGINES(WritersAtOnce);

}  // namespace
