// The administration program's message and bookshelf writers: all of a
// call's rows or none.
#include <gtest/gtest.h>

#include "helm_support.h"
#include "people/message_rows.h"

namespace {

using namespace helm;

class MessageRows : public ht::HelmTest {};

TEST_P(MessageRows, MessagesToOneReceiver) {
    // The receivers are users; one that is not gets no row.
    exec("INSERT INTO users (userid, firstname) VALUES (12, 'u12'), (13, 'u13')");
    int msgId = 0;
    std::string subject = "Hi";
    ASSERT_EQ(sendMsgToUser(12, 10, msgId, true, "text", 2, subject), 0);
    EXPECT_EQ(subject, "Hi....");
    EXPECT_GT(msgId, 0);
    EXPECT_EQ(column("SELECT subject FROM ztmsg WHERE suid = 10"), std::vector<std::string>{"Hi...."});
    // Without the new-message flag only the receiver row is written.
    std::string plain = "Plain";
    ASSERT_EQ(sendMsgToUser(13, 10, msgId, false, "", 1, plain), 0);
    EXPECT_EQ(plain, "Plain");
    EXPECT_EQ(count("ztmsg"), 1);
    EXPECT_EQ(count("groupmsgtab", "msgid = ?", {msgId}), 2);

    // A refused receiver row takes the new message with it; the id stays.
    catalog().refuse("zt_refuse_receiver", "INSERT", "groupmsgtab");
    int failed = 0;
    std::string again = "Again";
    EXPECT_EQ(sendMsgToUser(12, 10, failed, true, "t", 2, again), -1);
    catalog().dropTrigger("zt_refuse_receiver", "groupmsgtab");
    EXPECT_EQ(again, "Again....");
    EXPECT_GT(failed, msgId);
    EXPECT_EQ(count("ztmsg"), 1);

    std::string nobody = "Nobody";
    EXPECT_EQ(sendMsgToUser(999999, 10, msgId, false, "", 1, nobody), -1);
    EXPECT_EQ(count("groupmsgtab", "msgid = ?", {msgId}), 2);

    ASSERT_EQ(addMsgFile(msgId, "a.txt"), 0);
    ASSERT_EQ(addMsgFile(msgId, "b.txt"), 0);
    EXPECT_EQ(column("SELECT id FROM ztmsg_files ORDER BY id"), (std::vector<std::string>{"1", "2"}));
}

TEST_P(MessageRows, BooksAndCategories) {
    exec("INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (3, 0, 'Plans', 2, 10)");
    EXPECT_EQ(findBookCategory("Plans", 2, 10), -1);
    EXPECT_EQ(findBookCategory("Plans", 3, 10), -2);
    EXPECT_EQ(findBookCategory("Plans", 2, 11), -2);

    ASSERT_EQ(addBookToCategory(10, 4, "a.dxf", 3), 0);
    EXPECT_EQ(row("SELECT name, type, usedcount FROM books WHERE id = 4", 3),
              (std::vector<std::string>{"a.dxf", "0", "1"}));
    catalog().refuse("zt_refuse_place", "INSERT", "ztcatsbooks");
    EXPECT_EQ(addBookToCategory(10, 5, "b.dxf", 3), -5);
    catalog().dropTrigger("zt_refuse_place", "ztcatsbooks");
    EXPECT_EQ(count("books"), 1);
    EXPECT_EQ(count("userbooks"), 1);
}

ZT_INSTANTIATE_ENGINES(MessageRows);

}  // namespace
