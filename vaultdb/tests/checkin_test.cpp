// The check-in through Vaultdb.so: a source drawing, its frames with their
// rows and files, its reference file, the drawing-number question, on the main
// catalog and on a distributed storage server; and what the multi-row writers
// leave when a statement in their middle fails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "checkin_support.h"
#include "testing/fixtures.h"
#include "ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

using vaultdb::CheckinFrameRecord;
using vaultdb::XrefFileItem;
using vt::kRefContent;
using vt::kSourceContent;

// Adds nothing to the shared fixture; it gives the tests below a suite name of their own for the
// instantiation at the end.
class Checkin : public vt::CheckinTest {};

// The road a CAD module walks: source drawing, frames, reference files.
TEST_P(Checkin, RoadStoresRowsFilesAndReferences) {
    for (const bool distributed : {false, true}) {
        SCOPED_TRACE(distributed ? "distributed" : "main");
        const Road road = walkRoad(distributed);
        if (HasFatalFailure()) return;

        for (size_t k = 0; k < road.fids.size(); ++k) {
            const int fid = road.fids[k];
            // The name joins project name, drawing type and drawing name and ends with the new id.
            // The fixture's drawing type is empty and leaves no gap: with fid 5 the name is
            // P1_N3_5.
            EXPECT_EQ(column("select name from drfiles where fid = " + std::to_string(fid)),
                      std::vector<std::string>{"P1_N3_" + std::to_string(fid)});
            EXPECT_EQ(column("select dwgsize from drfilehistory where fid = " + std::to_string(fid)),
                      std::vector<std::string>{"A2-3"});
            EXPECT_EQ(column("select a7 from drattributes where fid = " + std::to_string(fid)),
                      std::vector<std::string>{"D-" + std::to_string(k + 1)});
            EXPECT_EQ(storedVersion(fid, 0, distributed), frameContent(k));
            if (distributed) {
                EXPECT_EQ(storedVersion(fid, 0, false), "") << "no copy in the main catalog";
            }
        }
        EXPECT_EQ(storedSource(road.sourceId, distributed), kSourceContent);
        if (distributed) {
            EXPECT_EQ(storedSource(road.sourceId, false), "");
        }
        // The 3 is the last argument walkRoad gave to writeFileToDbtab, not a byte count; the
        // source content has 21 bytes.
        EXPECT_EQ(column("select filesize from drsrcfiles where id = " + std::to_string(road.sourceId)),
                  std::vector<std::string>{"3"});

        // The reference file is stored once, in the main catalog, under its source name.
        EXPECT_EQ(column("select name from drxrefoptimize where flag = 1 and fid = " +
                         std::to_string(road.sourceId)),
                  std::vector<std::string>{"母12_" + std::to_string(road.sourceId) + "_4_5.dxf"});
        // Two frames refer to the file as well, but they added index rows with flag 0 and no
        // second copy.
        EXPECT_EQ(column("select count(*) from drfilexref where flag = 1 and fid = " +
                         std::to_string(road.sourceId)),
                  std::vector<std::string>{"1"});
        EXPECT_EQ(storedXref(road.xrefId), kRefContent);
        EXPECT_EQ(column("select xrefid from drxrefoptimize where flag = 0 and fid = " +
                         std::to_string(road.fids[0])),
                  std::vector<std::string>{std::to_string(road.xrefId)});
        // Without this the second pass would meet the numbers D-1 and D-2 of the first in the same
        // project, and the duplicate question would come up with no answer prepared.
        wipeDrawings();
    }
}

TEST_P(Checkin, SourceReferenceNameReplacesTheFieldBeforeTheLastTwo) {
    // The first two bytes, counted in GBK so that 图 fills both, give way to 母, and the third field
    // from the end becomes the source id. AB12_3_4_5.dxf keeps 12, turns 3 into 77 and keeps
    // 4_5.dxf.
    struct Case {
        const char* file;
        const char* indexed;
    } cases[] = {
        {"AB12_3_4_5.dxf", "母12_77_4_5.dxf"},
        {"图12_3_4_5.dxf", "母12_77_4_5.dxf"},   // one two-byte character
        {"XY_q_a_b.dxf", "母_77_a_b.dxf"},       // an empty head
        {"AB12_3.dxf", "母12_3.dxf"},            // too few fields: only the prefix
        {"A", "A"},                              // too short
    };
    exec("insert into drsrcfiles (id) values (77)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string local = files.file(c.file);
        zt::WriteFile(local, "ref");
        std::vector<XrefFileItem> items{{std::string("refs\\") + c.file, local, "", 1, 0, 0}};
        ASSERT_EQ(insertXref(77, 0, 1, items), 1);
        // The index rows of earlier cases stay under source 77, so each case finds its own by the
        // xrefId that the insert filled in.
        EXPECT_EQ(column("select name from drxrefoptimize where flag = 1 and xrefid = " +
                         std::to_string(items[0].xrefId)),
                  std::vector<std::string>{c.indexed});
    }
}

TEST_P(Checkin, DuplicateNumberIsAskedBeforeAnythingIsWritten) {
    const int first = fileToDB(frame("D-1"), 2, 0, "2004", nullptr);
    ASSERT_GT(first, 0);
    // A number stored with blanks after it is the same number.
    exec("insert into drattributes (fid, pid, a7) values (500, 1, 'D-7  ')");
    const auto countsBefore = counts();

    // The cases run in order on one catalog. The refused ones leave nothing behind, while D-2, the
    // empty number and the last D-1 add rows, so the comparison inside the loop takes its own
    // counts each time.
    struct Case {
        const char* number;
        int answer;  // 0: no question expected
        bool stored;
    } cases[] = {
        {"D-1", ui::IDNO, false},
        {"d-1  ", ui::IDNO, false},  // case and trailing blanks do not make another number
        {"D-7", ui::IDNO, false},
        {"D-2", 0, true},
        {"", 0, true},                 // no number: nothing to ask
        {"D-1", ui::IDYES, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        ui::TestDriver driver;
        if (c.answer) driver.Answer(c.answer);
        const auto before = counts();
        const int fid = fileToDB(frame(c.number), 2, 0, "2004", nullptr);
        if (c.answer) {
            ASSERT_EQ(driver.Messages().size(), 1u);
            // The question shows the number as it was typed, without the blanks around it but in
            // its own case: "d-1  " is asked about as d-1, although the stored number is D-1.
            EXPECT_EQ(driver.Messages()[0].text, "该项目中已经存在图号： " + vt::Trimmed(c.number) + ", 继续否？");
            EXPECT_EQ(driver.Messages()[0].caption, "提示");
            EXPECT_EQ(driver.Messages()[0].buttons(), ui::MB_YESNO);
        } else {
            EXPECT_TRUE(driver.Messages().empty());
        }
        if (c.stored) {
            EXPECT_GT(fid, 0);
            EXPECT_EQ(column("select count(*) from drattributes where fid = " + std::to_string(fid)),
                      std::vector<std::string>{"1"});
        } else {
            // An answer of No gives -1, the same result as a check-in that fails, so a caller
            // cannot tell the two apart by the number.
            EXPECT_EQ(fid, -1);
            EXPECT_EQ(counts(), before);
        }
    }
    // At least one case must have written something; otherwise the equal counts above would prove
    // nothing.
    EXPECT_NE(counts(), countsBefore);
}

// While the drawing-number question waits for the user nothing is locked:
// another workstation takes the write lock of the drawing tables before the
// answer comes, whether each frame's rows are written at once or wait for
// its file (an earlier frame still waiting goes back first).
TEST_P(Checkin, NothingIsLockedWhileTheNumberQuestionWaits) {
    ASSERT_GT(fileToDB(frame("D-1"), 2, 0, "2004", nullptr), 0);
    // With 1 the rows of a frame wait, locked, until writeFileToDb brings the file; with 0
    // fileToDB writes them at once.
    auto hold = VT_BIND(lib(), holdFrameRows);
    auto write = VT_BIND(lib(), writeFileToDb);
    const std::vector<std::string> tables{"drfiles", "drattributes", "drfilehistory", "drsrcfiles"};
    struct Case {
        const char* what;
        int hold;
        bool earlierWaiting;
    } cases[] = {
        {"rows written at once", 0, false},
        {"rows waiting for the file", 1, false},
        {"an earlier frame waiting for its file", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hold(c.hold);
        if (c.earlierWaiting) {
            ASSERT_GT(fileToDB(frame("D-8"), 2, 0, "2004", nullptr), 0);
            // Makes sure the starting point is real: the lock is held by D-8 now, so a free lock
            // during the question means that the waiting frame was taken back first.
            ASSERT_FALSE(catalog().writeLockFree(tables)) << "the waiting frame holds its rows";
        }
        ui::TestDriver driver;
        std::vector<bool> freeWhileAsked;
        // The callback runs while the question is open, which is the moment that counts. The list
        // also records how often it was asked, and the comparison below wants exactly one question
        // with the lock free.
        driver.OnMessage([&](const ui::MessageRecord&) { freeWhileAsked.push_back(catalog().writeLockFree(tables)); });
        driver.Answer(ui::IDYES);
        const int fid = fileToDB(frame("D-1"), 2, 0, "2004", nullptr);
        ASSERT_GT(fid, 0);
        EXPECT_EQ(freeWhileAsked, std::vector<bool>{true});
        if (c.hold == 1) {
            // In the waiting mode the file completes the frame, so it is written before the mode
            // is switched off and the rows are read back.
            EXPECT_EQ(write(1, fid, frameFile(0), 1, "1", 0, 0), 1);
        }
        hold(0);
        EXPECT_EQ(column("select a7 from drattributes where fid = " + std::to_string(fid)),
                  std::vector<std::string>{"D-1"});
    }
    // D-8 was still waiting for its file when the next frame arrived, and being taken back means
    // that no row of it stays.
    EXPECT_EQ(column("select count(*) from drattributes where a7 = 'D-8'"), std::vector<std::string>{"0"});
}

TEST_P(Checkin, CreatorAndAttributeColumnsAreChecked) {
    // Nobody logged in.
    VT_BIND(lib(), WriteUID)(-1);
    // Without a user there is no creator to record, so the function that adds the drawing row and
    // the whole check-in both refuse.
    EXPECT_EQ(VT_BIND(lib(), createDrFile)(2, 1, 0, frame("D-1"), "2004"), -1);
    EXPECT_EQ(fileToDB(frame("D-1"), 2, 0, "2004", nullptr), -1);
    VT_BIND(lib(), WriteUID)(1);
    // An attribute id with no column of its own.
    CheckinFrameRecord bad = frame("D-1");
    bad.attrs.push_back({999, -1, -1, "nothing", "x"});
    // One attribute that cannot be placed refuses the whole frame: the count after it shows that
    // no drfiles row is left either.
    EXPECT_EQ(fileToDB(bad, 2, 0, "2004", nullptr), -1);
    EXPECT_EQ(column("select count(*) from drfiles"), std::vector<std::string>{"0"});
    // Without a drawing-number attribute there is no test to make: nothing is stored.
    exec("update attributes set required = 0 where id = 7");
    EXPECT_EQ(fileToDB(frame("D-1"), 2, 0, "2004", nullptr), -1);
    EXPECT_EQ(column("select count(*) from drfiles"), std::vector<std::string>{"0"});
    // The required column carries the role of an attribute, and 7 marks the drawing number. It is
    // put back because the update further down is meant to fail over the bad attribute, not over a
    // missing role.
    exec("update attributes set required = 7 where id = 7");

    // createDrFile adds the drawing row alone; the attribute table is still empty afterwards.
    const int fid = VT_BIND(lib(), createDrFile)(2, 1, 0, frame("D-1"), "2004");
    ASSERT_GT(fid, 0);
    EXPECT_EQ(column("select count(*) from drattributes"), std::vector<std::string>{"0"});
    // The refused update must not touch the drawing's own row either, so lastversion is still 0.
    EXPECT_EQ(VT_BIND(lib(), UpdateDBbyFID)(1, 3, 0, fid, bad), -1);
    EXPECT_EQ(column("select lastversion from drfiles where fid = " + std::to_string(fid)),
              std::vector<std::string>{"0"});
}

TEST_P(Checkin, ReferenceKinds) {
    exec("insert into drfiles (fid) values (8)");
    const std::string local = refFile();
    // Kind 0 writes index rows alone, one for each item. Kind 2 also stores the file: its index
    // row has flag 2, the stored file flag 1 and the version 3 passed in the call. An empty list
    // succeeds and writes nothing, while kind 0 for drawing 9, which has no row, returns 0.
    struct Case {
        const char* name;
        int id, kind;
        size_t items;
        int result;
        const char* index;    // "<flag>:<name>" of the new index rows
        const char* written;  // "<version>:<flag>:<type>" of the new stored files
    } cases[] = {
        {"kind 0 without the drawing", 9, 0, 1, 0, "", ""},
        {"kind 0, empty list", 8, 0, 0, 1, "", ""},
        {"kind 0", 8, 0, 2, 1, "0:AB12_3_4_5.dxf 0:AB12_3_4_5.dxf", ""},
        {"kind 2", 8, 2, 1, 1, "2:AB12_3_4_5.dxf", "3:1:dxf"},
        {"kind 2, empty list", 8, 2, 0, 1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied for each case because the texts built below take in every row
        // they find.
        exec("delete from drxrefoptimize");
        exec("delete from drfilexref");
        std::vector<XrefFileItem> items(c.items, XrefFileItem{"refs\\AB12_3_4_5.dxf", local, "", 3, 40, 0});
        EXPECT_EQ(insertXref(c.id, 3, c.kind, items), c.result);
        std::vector<std::string> index, written;
        ASSERT_TRUE(VT_BIND(lib(), GetRecordsetValue)(2, "select flag, name from drxrefoptimize order by id", index));
        ASSERT_TRUE(VT_BIND(lib(), GetRecordsetValue)(
            3, "select version, flag, type from drfilexref order by id", written));
        std::string indexText, writtenText;
        // The values arrive as one flat list, row after row: two for each index row here and three
        // for each stored file below. The bounds keep an incomplete row at the end from being
        // read.
        for (size_t i = 0; i + 1 < index.size(); i += 2)
            indexText += (indexText.empty() ? "" : " ") + index[i] + ":" + index[i + 1];
        for (size_t i = 0; i + 2 < written.size(); i += 3)
            writtenText += (writtenText.empty() ? "" : " ") + written[i] + ":" + written[i + 1] + ":" + written[i + 2];
        EXPECT_EQ(indexText, c.index);
        EXPECT_EQ(writtenText, c.written);
        if (c.kind == 0 && c.result == 1)
            for (const auto& item : items) {
                EXPECT_GT(item.optimizeId, 0);
                // Kind 0 takes the xrefId as given: 40 comes back unchanged although drfilexref
                // was emptied just before.
                EXPECT_EQ(item.xrefId, 40);
            }
        if (c.kind == 2 && !items.empty()) {
            EXPECT_EQ(storedXref(items[0].xrefId), kRefContent);
            EXPECT_EQ(column("select filesize from drfilexref"), std::vector<std::string>{"3"});
        }
    }
}

TEST_P(Checkin, StoredNamesAndTheSmallWriters) {
    std::string name;
    // The result is the length of the name, five for P1_N3, and 0 when a role is missing.
    EXPECT_EQ(VT_BIND(lib(), getDrFileName)(frame("D-1"), name), 5);
    EXPECT_EQ(name, "P1_N3");
    // Without an attribute of one of the three roles the frame gives no name.
    exec("update attributes set required = 0 where id = 6");
    name.clear();
    EXPECT_EQ(VT_BIND(lib(), getDrFileName)(frame("D-1"), name), 0);
    const int fid = VT_BIND(lib(), createDrFile)(2, 1, 0, frame("D-1"), "2004");
    ASSERT_GT(fid, 0);
    const std::string f = std::to_string(fid);
    // The drawing is still added when it has no name. Just the underscore and the id remain, such
    // as _5 for fid 5.
    EXPECT_EQ(column("select name from drfiles where fid = " + f), std::vector<std::string>{"_" + f});
    EXPECT_EQ(column("select create_by from drfiles where fid = " + f), std::vector<std::string>{"1"});

    // This writer and UpdateDrFileHistory report success with 0, unlike the exports in this test
    // that return a positive id or 1.
    ASSERT_EQ(VT_BIND(lib(), AddNewDrFileHistory)(fid, 0, 0, 1, 2, "23", "r"), 0);
    EXPECT_EQ(VT_BIND(lib(), UpdateDrFileHistory)(fid, 0, 5, 1, 4), 0);
    std::vector<std::string> row;
    ASSERT_TRUE(VT_BIND(lib(), GetRecordsetValue)(
        3, "select nextuid, wid, security from drfilehistory where fid = " + f, row));
    // A drawing's first version has no flag, public, until its rights are set.
    EXPECT_EQ(row, (std::vector<std::string>{"5", "4", ""}));

    exec("insert into ztmsg (msgid) values (30)");
    VT_BIND(lib(), UpdatedataMsgId)(fid);
    // The number after the 30 in ztmsg goes to the drawing, and the table still has a single row
    // afterwards.
    EXPECT_EQ(column("select msgid from drfiles where fid = " + f), std::vector<std::string>{"31"});
    EXPECT_EQ(column("select count(*) from ztmsg"), std::vector<std::string>{"1"});

    exec("insert into stemplates (sid, pid) values (3, 12)");
    exec("insert into stemplates (sid) values (4)");
    EXPECT_EQ(VT_BIND(lib(), GetPidBySid)(3), 12);
    // Template 4 has no project and template 5 does not exist; both give -1, so the result does
    // not say which of the two it was.
    EXPECT_EQ(VT_BIND(lib(), GetPidBySid)(4), -1);
    EXPECT_EQ(VT_BIND(lib(), GetPidBySid)(5), -1);
}

TEST_P(Checkin, NewIdsSkipOnlyTheIndexRowsOfTheirKind) {
    auto newId = VT_BIND(lib(), getNewTableID);
    exec("insert into drfiles (fid) values (40)");
    exec("insert into drsrcfiles (id) values (40)");
    exec("insert into ztmsg (msgid) values (40)");
    exec("insert into drxrefoptimize (id, xrefid, flag) values (1, 41, 0)");
    exec("insert into drxrefoptimize (id, xrefid, flag) values (2, 42, 0)");
    exec("insert into drxrefoptimize (id, xrefid, flag) values (3, 41, 1)");
    // For drfiles the highest fid is 40, but index rows with flag 0 already use 41 and 42, so the
    // next id is 43. For drsrcfiles the rows with flag 1 count, and these take 41, which leaves
    // 42. The ztmsg number ignores the index and is 41, and the empty drfilexref starts at 1.
    // Upper case makes no difference, but anything beyond a plain table or column name gives -1.
    struct Case {
        const char* column;
        const char* table;
        int id;
    } cases[] = {
        {"fid", "drfiles", 43}, {"FID", "DRFILES", 43},  {"id", "drsrcfiles", 42},
        {"msgid", "ztMsg", 41}, {"id", "drfilexref", 1}, {"id", "drfiles where 1=1", -1},
        {"max(id)", "drfiles", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(newId(c.column, c.table), c.id) << c.table << "." << c.column;
    EXPECT_EQ(VT_BIND(lib(), GetTableNewId)("fid); --", "drfiles"), -1);
}

// Each multi-row writer, refused by the engine half-way, leaves what was there.
TEST_P(Checkin, RefusedStatementLeavesTheCatalogAsItWas) {
    const int fid = fileToDB(frame("D-1"), 2, 0, "2004", nullptr);
    ASSERT_GT(fid, 0);
    const std::string f = std::to_string(fid);
    // The event and the table pick the statement that the engine refuses. A new drawing, for
    // example, is stopped at drattributes, and its drfiles row must be gone as well.
    struct Case {
        const char* name;
        const char* event;
        const char* table;
        // The writers report success in different ways, as 0, 1, a positive id or true, so each
        // case turns its result into true for written.
        std::function<bool()> write;
    } cases[] = {
        {"version added", "INSERT", "drfilehistory",
         [&] { return VT_BIND(lib(), AddNewDrFileHistory)(fid, 1, 0, 1, 2, "24", "second") == 0; }},
        {"rows of a new version", "UPDATE", "drattributes",
         [&] { return VT_BIND(lib(), UpdateDBbyFID)(1, 3, 0, fid, frame("D-9")) == 1; }},
        {"new drawing", "INSERT", "drattributes",
         [&] { return fileToDB(frame("D-5"), 2, 0, "2004", nullptr) > 0; }},
        {"drawing without title block", "INSERT", "drattributes",
         [&] {
             std::vector<std::string> values{"x"};
             std::vector<unsigned> ids{8};
             return VT_BIND(lib(), writeNoFormDwgToDB)(90, 0, 1, 0, sourceFile().c_str(), true, values, ids);
         }},
        {"reference files", "UPDATE", "drxrefoptimize",
         [&] {
             std::vector<XrefFileItem> items{{"a.dxf", refFile(), "", 1, 0, 0}, {"b.dxf", refFile(), "", 1, 0, 0}};
             return insertXref(fid, 0, 2, items) == 1;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture is taken anew for each case, just before the refusal is set up, so it covers
        // the rows that were there when this writer started.
        const auto before = snapshot();
        catalog().refuse("zt_refuse_write", c.event, c.table);
        EXPECT_FALSE(c.write());
        // The trigger has to go before the next case, since the cases share its name, and the
        // writes after the loop need drfilehistory open again.
        catalog().dropTrigger("zt_refuse_write", c.table);
        EXPECT_EQ(snapshot(), before);
    }
    // Without the refusal each of them writes.
    EXPECT_EQ(VT_BIND(lib(), AddNewDrFileHistory)(fid, 1, 0, 1, 2, "24", "second"), 0);
    // A stored version is never written over: the second writer of one number is refused.
    EXPECT_EQ(VT_BIND(lib(), AddNewDrFileHistory)(fid, 1, 0, 1, 2, "31", "third"), -1);
    // The refused writer brought another remark and the number 31, so "second" and A2-4, made from
    // 24, show that the first row was kept whole.
    EXPECT_EQ(column("select remark from drfilehistory where version = 1 and fid = " + f),
              std::vector<std::string>{"second"});
    EXPECT_EQ(column("select dwgsize from drfilehistory where version = 1 and fid = " + f),
              std::vector<std::string>{"A2-4"});
}

// A FIFO named as the drawing to check in or as a source drawing's file:
// refused before any row is written, without waiting for a writer, and no
// lock is left behind.
TEST_P(Checkin, AFifoIsNoDrawingToCheckIn) {
    const int fid = fileToDB(frame("D-1"), 2, 0, "2004", nullptr);
    ASSERT_GT(fid, 0);
    // The source drawing gets the same id as the drawing, so both table texts find a row to write
    // to and a missing row cannot be the reason for the refusal.
    exec("insert into drsrcfiles (id) values (?)", {fid});
    const std::string fifo = files.file("pipe.dxf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> values{"x"};
    std::vector<unsigned> ids{8};
    struct Case {
        const char* name;
        std::function<bool()> write;
    } cases[] = {
        {"drawing without title block",
         [&] { return VT_BIND(lib(), writeNoFormDwgToDB)(90, 0, 1, 0, fifo.c_str(), true, values, ids); }},
        {"source drawing", [&] { return VT_BIND(lib(), writeFileToDbtab)(fid, fifo.c_str(), "drsrcfiles", 3); }},
        {"version of a drawing",
         [&] { return VT_BIND(lib(), writeFileToDbtab)(fid, fifo.c_str(), "drfilehistory", 3); }},
    };
    const auto before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.write());
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(catalog().writeLockFree({"drfiles", "drattributes", "drfilehistory", "drsrcfiles"}));
    }
    // The same arguments with a regular file go through, which shows that the FIFO was what made
    // the call fail.
    EXPECT_TRUE(VT_BIND(lib(), writeNoFormDwgToDB)(90, 0, 1, 0, sourceFile().c_str(), true, values, ids));
}

// A moved-out drawing's version takes no content: it is in the other catalog.
TEST_P(Checkin, AMovedOutDrawingsVersionTakesNoFile) {
    const int fid = fileToDB(frame("D-1"), 2, 0, "2004", nullptr);
    ASSERT_GT(fid, 0);
    // Emptied as the move-out leaves it, then marked.
    exec("update drfilehistory set fblob = NULL, filesize = NULL where fid = ?", {fid});
    exec("update projects set md_status = 1 where id = (select pid from drfiles where fid = ?)", {fid});
    // An update that matches no row is no error, so this makes sure the mark was really set before
    // the refusal is tested.
    ASSERT_EQ(column("select id from projects where md_status = 1").size(), 1u);
    EXPECT_FALSE(VT_BIND(lib(), writeFileToDbtab)(fid, frameFile(0).c_str(), "drfilehistory", 3));
    // Either column being filled would bring the row back here, so a size recorded without its
    // content would be noticed too.
    EXPECT_EQ(column("select fid from drfilehistory where fid = " + std::to_string(fid) +
                     " and (fblob is not null or filesize is not null)"),
              std::vector<std::string>{});
}

TEST_P(Checkin, SizeNumbersAndSourceTableName) {
    const int fid = fileToDB(frame("D-1"), 2, 0, "2004", nullptr);
    ASSERT_GT(fid, 0);
    // The number is read from its leading digits and split into tens and units: 23 gives A2-3 and
    // 13x gives A1-3. Text that does not start with a digit, like x13, counts as 0 and gives A0-0,
    // as the empty text does. 5, 41 and -1 are outside the known sizes and become cust.
    struct Case {
        const char* number;
        const char* code;
    } cases[] = {{"23", "A2-3"}, {"", "A0-0"}, {"5", "cust"},   {"41", "cust"},
                 {"-1", "cust"}, {"40", "A4-0"}, {"13x", "A1-3"}, {"x13", "A0-0"}};
    int version = 0;
    for (const auto& c : cases) {
        // Each case takes a new version number, because a version that is already stored is
        // refused.
        ASSERT_EQ(VT_BIND(lib(), AddNewDrFileHistory)(fid, ++version, 0, 1, 2, c.number, ""), 0);
        EXPECT_EQ(column("select dwgsize from drfilehistory where version = " + std::to_string(version) +
                         " and fid = " + std::to_string(fid)),
                  std::vector<std::string>{c.code})
            << c.number;
    }
    // A source drawing whose id is also a drawing's: the table text decides,
    // and only "drsrcfiles" as it stands names the source drawing.
    exec("insert into drsrcfiles (id) values (?)", {fid});
    struct Target {
        const char* table;
        bool source;
    } targets[] = {{"DrSrcFiles", false}, {"DRSRCFILES", false}, {"drsrcfiles ", false},
                   {"drsrcfiles", true},  {"drfilehistory", false}, {"", false}};
    for (size_t k = 0; k < std::size(targets); ++k) {
        SCOPED_TRACE(targets[k].table);
        // Both places are emptied first, so whatever is found after the call was written by this
        // round.
        exec("update drsrcfiles set srcfblob = NULL, filesize = NULL where id = ?", {fid});
        exec("update drfilehistory set fblob = NULL, filesize = NULL where fid = ?", {fid});
        // The frame content carries the round's k, so content from an earlier round could not pass
        // for this one.
        const std::string path = targets[k].source ? sourceFile() : frameFile(k);
        const std::string content = targets[k].source ? std::string(kSourceContent) : frameContent(k);
        ASSERT_TRUE(VT_BIND(lib(), writeFileToDbtab)(fid, path.c_str(), targets[k].table, 3));
        EXPECT_EQ(storedSource(fid, false), targets[k].source ? content : "");
        // The call names no version. The drawing has versions 0 to 8 by now, and the content is
        // expected under the last of them.
        EXPECT_EQ(storedVersion(fid, version, false), targets[k].source ? "" : content);
        const std::string f = std::to_string(fid);
        EXPECT_EQ(column("select filesize from drsrcfiles where id = " + f + " and filesize = 3").size(),
                  targets[k].source ? 1u : 0u);
        // Exactly one of the nine version rows may have taken the size; a write to all versions of
        // the drawing would give nine here.
        EXPECT_EQ(column("select filesize from drfilehistory where fid = " + f + " and filesize = 3").size(),
                  targets[k].source ? 0u : 1u);
    }
    // A drawing without a version row has nowhere to go.
    EXPECT_FALSE(VT_BIND(lib(), writeFileToDbtab)(fid + 1, frameFile(0).c_str(), "drfilehistory", 1));
}

TEST_P(Checkin, DrawingWithoutTitleBlock) {
    auto write = VT_BIND(lib(), writeNoFormDwgToDB);
    // The two dots show where the file name is divided: at the first one, into the name plan and
    // the extension a.dxf.
    const std::string file = files.file("plan.a.dxf");
    zt::WriteFile(file, "unframed");
    std::vector<std::string> values{"N9", ""};
    // Values and ids belong together by position: N9 goes to attribute 8 and the empty text to
    // attribute 7.
    std::vector<unsigned> ids{8, 7};
    ASSERT_TRUE(write(90, 0, 1, 6, file.c_str(), true, values, ids));
    std::vector<std::string> row;
    ASSERT_TRUE(VT_BIND(lib(), GetRecordsetValue)(
        5, "select name, fileext, shelftype, wstage, create_by from drfiles where fid = 90", row));
    EXPECT_EQ(row, (std::vector<std::string>{"plan", "a.dxf", "1", "1", "1"}));
    EXPECT_EQ(column("select a7 from drattributes where fid = 90"), std::vector<std::string>{""})
        << "an empty value is stored as one blank";
    // column() gives the stored blank back as an empty text, so the blank itself is looked for in
    // SQL.
    EXPECT_EQ(column("select count(*) from drattributes where fid = 90 and a7 = ' '"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(column("select oid from drfilehistory where fid = 90"), std::vector<std::string>{"6"});
    EXPECT_EQ(column("select security from drfilehistory where fid = 90"), std::vector<std::string>{"0"})
        << "a drawing without rights rows is public";
    EXPECT_EQ(storedVersion(90, 0, false), "unframed");

    // A later version updates the rows; without values there is nothing to
    // update. It carries the flag its drawing was given meanwhile.
    exec("update drfilehistory set security = 1 where fid = 90");
    values = {"N10"};
    // One value for two ids is accepted: N10 goes to attribute 8, and id 7 has no value to store.
    // The opposite, more values than ids, is refused further down.
    ASSERT_TRUE(write(90, 1, 1, 6, file.c_str(), false, values, ids));
    EXPECT_EQ(column("select lastversion from drfiles where fid = 90"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("select a8 from drattributes where fid = 90"), std::vector<std::string>{"N10"});
    EXPECT_EQ(column("select security from drfilehistory where fid = 90 and version = 1"),
              std::vector<std::string>{"1"});
    // One picture serves the three refused calls that follow; it is compared once after the last,
    // so a leftover of any of them would show.
    const auto before = snapshot();
    std::vector<std::string> noValues;
    std::vector<unsigned> noIds;
    EXPECT_FALSE(write(90, 2, 1, 6, file.c_str(), false, noValues, noIds));
    // More values than ids, or a missing file: nothing written either.
    values = {"a", "b"};
    // Drawing 91 is new and the file exists, so the surplus value is what the first call fails on.
    // The ids are made to match again before the missing file is tried.
    ids = {8};
    EXPECT_FALSE(write(91, 0, 1, 6, file.c_str(), true, values, ids));
    ids = {8, 7};
    EXPECT_FALSE(write(91, 0, 1, 6, files.file("none.dxf").c_str(), true, values, ids));
    EXPECT_EQ(snapshot(), before);
}

// TEST_P only declares the tests; they run through an instantiation such as this one, which
// supplies their parameters.
ZT_INSTANTIATE_ENGINES(Checkin);

}  // namespace
