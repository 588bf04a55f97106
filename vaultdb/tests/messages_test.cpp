// Messages and the people lists through the loaded library: every sender
// writes all of its rows or none.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "frame_support.h"
#include "testing/fixtures.h"

namespace {

using vaultdb::MessageRecord;

// Four users, 10 to 13, with 10 logged in, while message() names 11 as the sender. A row with suid
// 10 therefore shows that the logged-in user was taken and not the one in the record.
class Messages : public vt::EngineTest {
protected:
    void SetUp() override {
        vt::EngineTest::SetUp();
        // A skip in the base SetUp ends that function alone, so without this return the inserts
        // would still run in a skipped test.
        if (IsSkipped()) return;
        for (int id : {10, 11, 12, 13})
            sql("INSERT INTO users (userid, firstname, department, specialty, priority) VALUES (" +
                std::to_string(id) + ", 'U" + std::to_string(id) + "', 1, 0, 0)");
        ASSERT_EQ(VT_BIND(lib(), WriteUID)(10), 1);
    }

    std::string file(const std::string& name, size_t bytes) {
        const std::string path = dir_.file(name);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a sender opens the path.
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
        return path;
    }

    // The rows a sender writes, to compare before and after a refused call.
    std::vector<std::string> rows() {
        // One count per table in a fixed order, eight in all; the tests that expect eight zeros
        // depend on that number. Counts show added or removed rows but not a changed value.
        std::vector<std::string> all;
        for (const char* q :
             {"SELECT COUNT(*) FROM ztmsg", "SELECT COUNT(*) FROM groupmsgtab", "SELECT COUNT(*) FROM ztmsg_files",
              "SELECT COUNT(*) FROM lenddwgfiles", "SELECT COUNT(*) FROM intermsg",
              "SELECT COUNT(*) FROM intermsg_dests", "SELECT COUNT(*) FROM intermsg_files",
              "SELECT COUNT(*) FROM drfilexref"})
            all.push_back(column(q).at(0));
        return all;
    }

    MessageRecord message(const char* subject = "s") {
        MessageRecord m;
        m.senderId = 11;
        m.subject = subject;
        m.kind = 2;
        m.text = "hello";
        return m;
    }

    // Its file() gives a path without creating anything: mkfifo needs the name to be free, and
    // missing.txt and gone.dxf rely on being absent.
    zt::TempDir dir_;
};

TEST_P(Messages, SendZmsgKeepsAllOrNothing) {
    // An older message file row whose id runs ahead of the msgids: the new
    // file row must not take an id by the largest msgid.
    sql("INSERT INTO ztmsg_files (id, msgid, filename) VALUES (7, 1, 'old')");
    auto send = VT_BIND(lib(), SendZmsg);
    MessageRecord m = message();
    m.hasAttachment = true;
    m.attachmentPath = file("note.txt", 3000);
    std::vector<unsigned> receivers{11, 12, 13};
    ASSERT_EQ(send(m, receivers), 1);
    EXPECT_EQ(column("SELECT suid FROM ztmsg"), std::vector<std::string>{"10"});
    EXPECT_EQ(column("SELECT uid FROM groupmsgtab ORDER BY uid"), (std::vector<std::string>{"11", "12", "13"}));
    // The planted row holds id 7, so the new one must take 7 + 1 = 8, while its msgid must still
    // be that of the new message.
    EXPECT_EQ(column("SELECT id FROM ztmsg_files WHERE filename = 'note.txt'"), std::vector<std::string>{"8"});
    EXPECT_EQ(column("SELECT msgid FROM ztmsg_files WHERE id = 8"), column("SELECT msgid FROM ztmsg"));
    std::vector<std::string> size;
    ASSERT_TRUE(VT_BIND(lib(), GetAFieldValue)("SELECT LENGTH(fblob) FROM ztmsg_files WHERE id = 8", size));
    EXPECT_EQ(size, std::vector<std::string>{"3000"});

    const auto before = rows();
    // With 13 last in the list, the refusal comes when earlier rows may already have been written;
    // the counts must match all the same.
    catalog().refuse("zt_refuse_third", "INSERT", "groupmsgtab", "new.uid = 13");
    EXPECT_EQ(send(m, receivers), 0);
    EXPECT_EQ(rows(), before);
    // A file that cannot be read takes the message with it.
    catalog().dropTrigger("zt_refuse_third", "groupmsgtab");
    // The trigger had to go first, or it would cause the refusal and this case would not test the
    // unreadable file.
    m.attachmentPath = dir_.file("missing.txt");
    EXPECT_EQ(send(m, receivers), 0);
    EXPECT_EQ(rows(), before);
    // No receivers: the message alone.
    std::vector<unsigned> none;
    m.hasAttachment = false;
    EXPECT_EQ(send(m, none), 1);
    EXPECT_EQ(column("SELECT COUNT(*) FROM ztmsg"), std::vector<std::string>{"2"});
}

TEST_P(Messages, WriteMessageLendsEveryDrawingOrNone) {
    for (int fid : {101, 102, 103})
        sql("INSERT INTO drfiles (fid, name, pid, lastversion) VALUES (" + std::to_string(fid) + ", 'd', 1, 1)");
    auto write = VT_BIND(lib(), WriteMessage);
    std::vector<unsigned> receivers{12, 13}, fids{101, 102, 103};
    // Blanks are trimmed from the subject in the caller's own record and the empty result is
    // refused, so the record is changed even though the call fails.
    MessageRecord blank = message("   ");
    EXPECT_EQ(write(blank, receivers, fids), -1);
    EXPECT_EQ(blank.subject, "");
    std::vector<unsigned> nobody;
    MessageRecord m = message(" lend ");
    EXPECT_EQ(write(m, nobody, fids), -1);
    EXPECT_EQ(rows(), std::vector<std::string>(8, "0"));

    catalog().refuse("zt_refuse_third", "INSERT", "lenddwgfiles", "new.fid = 103");
    EXPECT_EQ(write(m, receivers, fids), -1);
    EXPECT_EQ(rows(), std::vector<std::string>(8, "0"));
    catalog().dropTrigger("zt_refuse_third", "lenddwgfiles");

    const int id = write(m, receivers, fids);
    ASSERT_GT(id, 0);
    EXPECT_EQ(m.subject, "lend");
    // The request goes to the first receiver alone: 13 was passed too and gets no row.
    EXPECT_EQ(column("SELECT uid FROM groupmsgtab"), std::vector<std::string>{"12"});
    EXPECT_EQ(column("SELECT fid FROM lenddwgfiles WHERE userid = 12 AND msgid = " + std::to_string(id) +
                     " ORDER BY fid"),
              (std::vector<std::string>{"101", "102", "103"}));
}

// The three senders with one receiver list and the subject and text of the
// record, the way each is called; each one's result on success is > 0.
int sendEach(vt::Library& lib, int which, MessageRecord m, std::vector<unsigned> receivers, std::vector<unsigned> fids = {}) {
    // The exchange is sent without files and reference files, and fids matter to WriteMessage
    // alone. The record and the lists are copies, so a sender that alters them, as WriteMessage
    // trims the subject, does not affect the caller.
    std::vector<vaultdb::MessageFileItem> files;
    std::vector<std::string> xrefs;
    // The results differ: SendZmsg and InsertMessageToDB give 1 or 0, WriteMessage a msgid or -1.
    // The tests therefore compare with 0 and not with a fixed value.
    switch (which) {
    case 0: return VT_BIND(lib, SendZmsg)(m, receivers);
    case 1: return VT_BIND(lib, InsertMessageToDB)(files, xrefs, m, receivers, "", 5, 0);
    default: return VT_BIND(lib, WriteMessage)(m, receivers, fids);
    }
}

TEST_P(Messages, ReceiversMustBeUsersAndTheSenderIsTheLoggedInUser) {
    sql("INSERT INTO drfiles (fid, name, pid, lastversion) VALUES (101, 'd', 1, 1)");
    const char* names[] = {"SendZmsg", "InsertMessageToDB", "WriteMessage"};
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(names[which]);
        const auto before = rows();
        struct Refused {
            const char* what;
            std::vector<unsigned> receivers;
            std::vector<unsigned> fids;
        };
        // The bad id stands once before a good one and twice after it, so checking a single
        // position is not enough. This matters for WriteMessage, which writes the first receiver
        // only but must still refuse a bad second one. 4294967295 is 2^32 - 1 and would become -1
        // in a signed 32-bit id.
        const Refused refused[] = {
            {"receiver 0", {12, 0}, {101}},
            {"a receiver of no row", {999999, 12}, {101}},
            {"a receiver beyond the ids", {12, 4294967295u}, {101}},
        };
        for (const auto& r : refused) {
            SCOPED_TRACE(r.what);
            EXPECT_LE(sendEach(lib(), which, message(), r.receivers, r.fids), 0);
            EXPECT_EQ(rows(), before);
        }
        // Named twice, written once; the record's sender (11) is not the sender.
        EXPECT_GT(sendEach(lib(), which, message(), {13, 12, 13, 12}, {101}), 0);
        const std::string last = "(SELECT MAX(msgid) FROM ztmsg)";
        EXPECT_EQ(column("SELECT suid FROM ztmsg WHERE msgid = " + last), std::vector<std::string>{"10"});
        // From {13, 12, 13, 12} WriteMessage keeps the first receiver, 13; the other two senders
        // write 12 and 13 once each.
        const std::vector<std::string> expected =
            which == 2 ? std::vector<std::string>{"13"} : std::vector<std::string>{"12", "13"};
        EXPECT_EQ(column("SELECT uid FROM groupmsgtab WHERE msgid = " + last + " ORDER BY uid"), expected);
        if (which == 1) {
            EXPECT_EQ(column("SELECT destuid FROM intermsg_dests WHERE msgid = (SELECT MAX(id) FROM intermsg) "
                             "ORDER BY destuid"),
                      expected);
        }
    }
    // A lending request for a drawing the library does not hold lends nothing.
    auto write = VT_BIND(lib(), WriteMessage);
    const auto before = rows();
    std::vector<unsigned> receivers{12}, fids{101, 404};
    MessageRecord m = message();
    EXPECT_EQ(write(m, receivers, fids), -1);
    EXPECT_EQ(rows(), before);
    // Nobody logged in (an id of no row): nothing goes out in anyone's name.
    ASSERT_EQ(VT_BIND(lib(), WriteUID)(77), 1);
    // WriteUID accepted 77 although no user has that id, so the refusal has to come from the
    // senders themselves.
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(names[which]);
        EXPECT_LE(sendEach(lib(), which, message(), {12}, {101}), 0);
        EXPECT_EQ(rows(), before);
    }
}

TEST_P(Messages, TextsLongerThanTheirColumnsAreRefused) {
    sql("INSERT INTO drfiles (fid, name, pid, lastversion) VALUES (101, 'd', 1, 1)");
    // n counts pieces, not bytes: a hanzi used here takes three bytes in UTF-8, so 255 of them
    // make 765 bytes.
    auto repeat = [](const std::string& piece, size_t n) {
        std::string out;
        while (n--) out += piece;
        return out;
    };
    struct Case {
        const char* what;
        std::string subject, text;
        bool stored;
    };
    // The limits count characters: 4000 hanzi, 12000 bytes, fit, while 4001 one-byte letters do
    // not. The cut text keeps 4 of the 6 bytes of two hanzi, the first whole and one byte of the
    // second.
    const Case cases[] = {
        {"a subject of 255 hanzi fits", repeat("题", 255), "t", true},
        {"a subject of 256", repeat("s", 256), "t", false},
        {"a text of 4000 hanzi fits", "s", repeat("文", 4000), true},
        {"a text of 4001", "s", repeat("t", 4001), false},
        {"a text of 10 MB", "s", std::string(10 << 20, 't'), false},
        // Bytes no program can read back are refused by either engine alike.
        {"a subject not UTF-8", "\xb2\xe2\xca\xd4", "t", false},
        {"a text ending in a cut hanzi", "s", std::string("文字").substr(0, 4), false},
    };
    const char* names[] = {"SendZmsg", "InsertMessageToDB", "WriteMessage"};
    for (int which = 0; which < 3; ++which) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(names[which]) + ": " + c.what);
            const auto before = rows();
            MessageRecord m = message();
            m.subject = c.subject;
            m.text = c.text;
            const int r = sendEach(lib(), which, m, {12}, {101});
            EXPECT_EQ(r > 0, c.stored);
            if (!c.stored) {
                EXPECT_EQ(rows(), before);
                // After a refusal the largest msgid belongs to an earlier message, so reading it
                // back would compare the wrong row.
                continue;
            }
            // Stored whole.
            const std::string last = " FROM ztmsg WHERE msgid = (SELECT MAX(msgid) FROM ztmsg)";
            EXPECT_EQ(column("SELECT subject" + last), std::vector<std::string>{c.subject});
            EXPECT_EQ(column("SELECT msg" + last), std::vector<std::string>{c.text});
        }
    }
    // The remark of an exchange and a stage task notice have their columns too.
    const auto before = rows();
    std::vector<vaultdb::MessageFileItem> files;
    std::vector<std::string> xrefs;
    std::vector<unsigned> receivers{12};
    EXPECT_EQ(VT_BIND(lib(), InsertMessageToDB)(files, xrefs, message(), receivers, repeat("r", 256), 5, 0), 0);
    int id = 0;
    EXPECT_EQ(VT_BIND(lib(), CreateztMsg)(repeat("s", 256).c_str(), "t", &id), -1);
    EXPECT_EQ(VT_BIND(lib(), CreateztMsg)("s", repeat("t", 4001).c_str(), &id), -1);
    EXPECT_EQ(rows(), before);
}

TEST_P(Messages, ExchangeHangsReferenceFilesUnderTheLastDrawing) {
    auto send = VT_BIND(lib(), InsertMessageToDB);
    // The last member is 1 for the drawings and 0 for the other file; the stored flag becomes 2
    // for a drawing and stays 0 otherwise.
    std::vector<vaultdb::MessageFileItem> files{{"a.dxf", file("a.dxf", 10), "dxf", 1},
                                                {"b.doc", file("b.doc", 10), "doc", 0},
                                                {"c.dxf", file("c.dxf", 10), "dxf", 1}};
    std::vector<std::string> xrefs{file("r1.dxf", 2048), file("r2.dxf", 100)};
    std::vector<unsigned> receivers{12, 13};
    ASSERT_EQ(send(files, xrefs, message(), receivers, "", 5, 1), 1);
    EXPECT_EQ(column("SELECT flag FROM intermsg_files ORDER BY id"), (std::vector<std::string>{"2", "0", "2"}));
    // The highest id with flag 2 is the row of c.dxf, the last drawing of the list, and both
    // reference files must point to it.
    const auto last = column("SELECT MAX(id) FROM intermsg_files WHERE flag = 2");
    EXPECT_EQ(column("SELECT DISTINCT fid FROM drfilexref WHERE flag = 3"), last);
    EXPECT_EQ(column("SELECT filepath FROM drfilexref ORDER BY id"), (std::vector<std::string>{"r1.dxf", "r2.dxf"}));
    // The size is kept in whole kilobytes, rounded down: 2048 / 1024 = 2 and 100 / 1024 = 0.
    EXPECT_EQ(column("SELECT filesize FROM drfilexref ORDER BY id"), (std::vector<std::string>{"2", "0"}));
    // The drawing format's code, as the check-in writes it and the readers ask for it.
    EXPECT_EQ(column("SELECT DISTINCT type FROM drfilexref"), std::vector<std::string>{"dxf"});
    EXPECT_EQ(column("SELECT backflag FROM groupmsgtab"), (std::vector<std::string>{"1", "1"}));
    // The empty remark passed above is stored as NULL, not as an empty text.
    EXPECT_EQ(column("SELECT COUNT(*) FROM intermsg WHERE remark IS NULL AND srcuid = 10"),
              std::vector<std::string>{"1"});
    // Sent in the name of the logged-in user, not of the record's sender.
    EXPECT_EQ(column("SELECT suid FROM ztmsg"), std::vector<std::string>{"10"});

    // A reference file that is not there undoes the whole exchange.
    const auto before = rows();
    std::vector<std::string> missing{dir_.file("gone.dxf")};
    EXPECT_EQ(send(files, missing, message(), receivers, "r", 5, 0), 0);
    EXPECT_EQ(rows(), before);
}

// A FIFO that nobody writes to, wherever a sender stores a file: refused
// before any row is written (the open does not wait for a writer), and the
// catalog is left free for the next writer.
TEST_P(Messages, AFifoIsRefusedAndLeavesNoLock) {
    const std::string fifo = dir_.file("pipe.dxf");
    // Mode 0600 lets the owner read the pipe, so a refusal comes from what it is and not from its
    // permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> tables{"ztmsg",          "groupmsgtab",    "ztmsg_files", "intermsg",
                                          "intermsg_dests", "intermsg_files", "drfilexref"};
    std::vector<unsigned> receivers{12, 13};
    // A drawing the exchange accepts, so that the pipe is listed after a good file and the
    // reference files have a drawing to hang under.
    const std::vector<vaultdb::MessageFileItem> good{{"a.dxf", file("a.dxf", 10), "dxf", 1}};
    struct Case {
        const char* name;
        // Each lambda builds its own record and file lists, so what one call does to them does not
        // reach the next case.
        std::function<int()> send;
    } cases[] = {
        {"attachment",
         [&] {
             MessageRecord m = message();
             m.hasAttachment = true;
             m.attachmentPath = fifo;
             return VT_BIND(lib(), SendZmsg)(m, receivers);
         }},
        {"exchange file",
         [&] {
             std::vector<vaultdb::MessageFileItem> files{good[0], {"pipe.dxf", fifo, "dxf", 0}};
             std::vector<std::string> xrefs;
             return VT_BIND(lib(), InsertMessageToDB)(files, xrefs, message(), receivers, "r", 5, 0);
         }},
        {"reference file of an exchange",
         [&] {
             std::vector<vaultdb::MessageFileItem> files = good;
             std::vector<std::string> xrefs{file("r1.dxf", 10), fifo};
             return VT_BIND(lib(), InsertMessageToDB)(files, xrefs, message(), receivers, "r", 5, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.send(), 0);
        EXPECT_EQ(rows(), std::vector<std::string>(8, "0"));
        // Asked after each case, so that a lock left behind is blamed on the sender that kept it.
        EXPECT_TRUE(catalog().writeLockFree(tables));
    }
    // The next send, with a real file, goes through at once.
    MessageRecord m = message();
    m.hasAttachment = true;
    m.attachmentPath = file("note.txt", 5);
    EXPECT_EQ(VT_BIND(lib(), SendZmsg)(m, receivers), 1);
    EXPECT_EQ(column("SELECT filename FROM ztmsg_files"), std::vector<std::string>{"note.txt"});
}

TEST_P(Messages, StageTaskNoticeRefusesAnUnknownSender) {
    auto create = VT_BIND(lib(), CreateztMsg);
    int id = 0;
    // Success is 0 here, unlike the 1 of SendZmsg, and the new message's id comes back through the
    // pointer.
    EXPECT_EQ(create("task", "text", &id), 0);
    EXPECT_GT(id, 0);
    EXPECT_EQ(column("SELECT zu_type FROM ztmsg"), std::vector<std::string>{"6"});
    EXPECT_EQ(VT_BIND(lib(), Creategroupmsgtab)(id, 12), 0);
    // A receiver that is no user gets no row, and nobody adds receivers to a
    // message that is not there or not his own.
    for (int nobody : {0, 999999}) EXPECT_EQ(VT_BIND(lib(), Creategroupmsgtab)(id, nobody), -1);
    EXPECT_EQ(VT_BIND(lib(), Creategroupmsgtab)(id + 1, 12), -1);
    const int sender = VT_BIND(lib(), ReadUID)();
    // User 12 exists, so the refusal below must come from the message belonging to 10.
    VT_BIND(lib(), WriteUID)(12);
    EXPECT_EQ(VT_BIND(lib(), Creategroupmsgtab)(id, 12), -1);
    VT_BIND(lib(), WriteUID)(sender);
    EXPECT_EQ(column("SELECT uid FROM groupmsgtab"), std::vector<std::string>{"12"});
    for (int sender : {0, -1}) {
        SCOPED_TRACE(sender);
        VT_BIND(lib(), WriteUID)(sender);
        EXPECT_EQ(create("task", "text", &id), -1);
    }
    EXPECT_EQ(column("SELECT COUNT(*) FROM ztmsg"), std::vector<std::string>{"1"});

    // The notice text of a drawing: roles 14, 1, 6, 8, 7 joined, empty ones left out.
    sql("INSERT INTO drattributes (fid, a1, a6, a7, a8, a14) VALUES (9, 'P', 'Q', 'S', 'R', '')");
    // The two buffers behave differently: the text is appended after the '>' already there, while
    // the stage name replaces "keep". The caller must therefore pass a terminated string in text.
    char stage[512] = "keep", text[512] = ">";
    EXPECT_TRUE(VT_BIND(lib(), getMessageContent)(9, 2, stage, text));
    EXPECT_STREQ(text, ">P_Q_R_S");
    EXPECT_STREQ(stage, "校对");
    // Stage 77 has no name: the call still succeeds and leaves the buffer as it was.
    std::strcpy(stage, "keep");
    EXPECT_TRUE(VT_BIND(lib(), getMessageContent)(9, 77, stage, text));
    EXPECT_STREQ(stage, "keep");
}

TEST_P(Messages, PeopleListsFollowTheLoggedInUsersProjects) {
    sql("INSERT INTO projects (id, name, pstatus, organizer) VALUES (1, 'One', 0, 0)");
    sql("INSERT INTO projects (id, name, pstatus, organizer) VALUES (2, 'Two', 0, 12)");
    sql("INSERT INTO projects (id, name, pstatus, organizer) VALUES (3, 'Done', 1, 0)");
    // User 10 shares project 1 with 11 and 12. User 13 is assigned to project 2 alone, so the
    // lists of fellow members must leave 13 out, although 13 is in department 1 like 10 and 11.
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (1, 10, 1, 1)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (1, 11, 2, 1)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (1, 12, 2, 2)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (2, 13, 1, 1)");
    sql("UPDATE users SET department = 2 WHERE userid = 12");
    // User 11 is assigned to project 1 with speciality 1 but holds 2 here, and the list for
    // speciality 2 must contain 11: it goes by this table, not by assign.
    sql("INSERT INTO user_specialities (userid, specialty) VALUES (11, 2)");
    sql("INSERT INTO user_specialities (userid, specialty) VALUES (12, 2)");

    std::vector<vaultdb::IdNameEntry> all;
    EXPECT_EQ(VT_BIND(lib(), GetAllJoinUsers)(all), 0);
    std::vector<unsigned> ids;
    for (const auto& e : all) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<unsigned>{10, 11, 12}));

    struct Case {
        const char* name;
        std::function<int(std::vector<vaultdb::IdNameItem>&)> list;
        std::vector<int> expected;
    } cases[] = {
        {"speciality", [&](auto& l) { return VT_BIND(lib(), GetSpecJoinUsers)(l, "结构"); }, {11, 12}},
        {"unknown speciality", [&](auto& l) { return VT_BIND(lib(), GetSpecJoinUsers)(l, "无"); }, {}},
        {"department", [&](auto& l) { return VT_BIND(lib(), GetDepartmentJoinUsers)(l, 1); }, {10, 11}},
        {"both", [&](auto& l) { return VT_BIND(lib(), GetJoinUsersOfSpecAndDepartment)(l, "结构", 2); }, {12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The four lists append: the entry present before the call stays first, and the comparison
        // starts at index 1.
        std::vector<vaultdb::IdNameItem> l{{99, "kept"}};
        EXPECT_EQ(c.list(l), 0);
        std::vector<int> got;
        for (size_t i = 1; i < l.size(); ++i) got.push_back(l[i].id);
        EXPECT_EQ(l[0].id, 99);
        EXPECT_EQ(got, c.expected);
    }

    auto projects = VT_BIND(lib(), myGetProjAtt);
    // This call replaces the list, so 5 is gone, and puts an entry 0 for all projects in front.
    // User 12 gets project 1 by assignment and 2 as its organizer.
    std::vector<unsigned> pids{5};
    std::vector<std::string> names;
    EXPECT_EQ(projects(pids, names, 12), 1);
    EXPECT_EQ(pids, (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(names.at(0), "所有项目");
    // User 1 has no assign row planted and still gets both open projects, without the closed 3.
    // User 99, for whom nothing is planted, gets the leading entry alone.
    EXPECT_EQ(projects(pids, names, 1), 1);
    EXPECT_EQ(pids, (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(projects(pids, names, 99), 1);
    EXPECT_EQ(pids, std::vector<unsigned>{0});
    EXPECT_TRUE(VT_BIND(lib(), isClosedProj)(3));
    EXPECT_FALSE(VT_BIND(lib(), isClosedProj)(1));

    std::vector<int> members, flags;
    // The two lists run in parallel. User 11, passed last, and user 1, for whom no assignment is
    // planted, stand at the end with flag 1; the others come first with 0.
    EXPECT_EQ(VT_BIND(lib(), getCurPrjUsers)(1, members, flags, 11), 1);
    EXPECT_EQ(members, (std::vector<int>{10, 12, 11, 1}));
    EXPECT_EQ(flags, (std::vector<int>{0, 0, 1, 1}));
    std::vector<unsigned> stageUsers{11};
    // Three users now have wid 2 in project 1. User 12 is stored with speciality 2 and is left
    // out, 13 with -1 is found, and 11 is in the result because it was already in the list.
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (1, 13, 2, -1)");
    EXPECT_EQ(VT_BIND(lib(), GetAllUserIDFromAssign)(1, 2, stageUsers), 0);  // no speciality stored: -1
    EXPECT_EQ(stageUsers, (std::vector<unsigned>{11, 13}));

    std::string first = "x";
    EXPECT_EQ(VT_BIND(lib(), getUserFirstname)(77, first), 0);
    EXPECT_EQ(first, "");
    char name[64] = "";
    EXPECT_EQ(VT_BIND(lib(), GetFirstUserName)(12, name), 1);
    EXPECT_STREQ(name, "U12");
}

TEST_P(Messages, AssignmentListsAndGroupWriters) {
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (4, 10, 1, 1)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (4, 12, 1, 1)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (4, 12, 2, 1)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (6, 12, 2, 1)");
    sql("UPDATE users SET firstname = ' U12 ' WHERE userid = 12");
    std::vector<std::string> names{"stale"};
    std::vector<unsigned> ids{99};
    EXPECT_EQ(VT_BIND(lib(), GetAssignUsername)(4, names, ids), 1);
    EXPECT_EQ(ids, std::vector<unsigned>{12});  // not the logged-in user, once
    EXPECT_EQ(names, std::vector<std::string>{" U12 "});  // as stored
    std::vector<unsigned> pids{1};
    EXPECT_EQ(VT_BIND(lib(), GetAssignToUserPrjid)(12, pids), 1);
    EXPECT_EQ(pids, (std::vector<unsigned>{4, 6}));

    // Speciality names come back without the outer blanks, whereas the user name above keeps its
    // own.
    sql("UPDATE specialities SET name = ' 建筑 ' WHERE id = 1");
    std::vector<vaultdb::IdNameEntry> specs{{9, "stale"}};
    EXPECT_EQ(VT_BIND(lib(), GetSpecials)(specs), 0);
    ASSERT_EQ(specs.size(), 5u);
    EXPECT_EQ(specs[0].name, "建筑");

    EXPECT_EQ(VT_BIND(lib(), addGroup)("G", "r"), 1);
    EXPECT_EQ(VT_BIND(lib(), updateGroup)(1, "H", ""), 0);
    // Group 77 does not exist and the result is 0 all the same, so 0 does not tell whether a group
    // was changed.
    EXPECT_EQ(VT_BIND(lib(), updateGroup)(77, "H", ""), 0);
    EXPECT_EQ(column("SELECT name FROM groups"), std::vector<std::string>{"H"});
    EXPECT_EQ(VT_BIND(lib(), delGroupRoles)(1), 0);
}

ZT_INSTANTIATE_ENGINES(Messages);

}  // namespace
