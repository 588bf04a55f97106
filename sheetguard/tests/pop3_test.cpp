// The mail-login check against a POP3 server scripted in the test: through
// the export as callers use it, and the session's APOP login and time-out on
// their own.
#include <gtest/gtest.h>

#include <strings.h>

#include "net/md5.h"
#include "net_support.h"
#include "pop3_session.h"
#include "sheetguard_exports.h"
#include "testing/runtime_library.h"

namespace sgt {
namespace {

using sheetguard::CPop3Session;

// A line without a space, such as quit, comes back whole, because substr takes npos as "to the
// end".
std::string firstWord(const std::string& line) { return line.substr(0, line.find(' ')); }

bool is(const std::string& line, const char* command) {
    return ::strcasecmp(firstWord(line).c_str(), command) == 0;
}

// A server that knows one account.
Pop3Server::Script account(const std::string& user, const std::string& password) {
    // The lambda copies user and password, since the server calls it after this function has
    // returned. Command words match in any case, but the full user and pass lines are compared
    // exactly.
    return [=](const std::string& line) -> std::string {
        if (is(line, "user")) return line == "user " + user ? "+OK send PASS\r\n" : "-ERR no such mailbox\r\n";
        // "pass " alone is 5 characters long, so the size test refuses an empty password even for
        // an account whose password is empty.
        if (is(line, "pass"))
            return line == "pass " + password && line.size() > 5 ? "+OK welcome\r\n" : "-ERR invalid password\r\n";
        if (is(line, "quit")) return "+OK bye\r\n";
        return "-ERR unknown\r\n";
    };
}

class MailCheck : public ::testing::Test {
protected:
    zt::RuntimeLibrary lib_{zt::BinDir() + "Sheetguard.so"};
};

// The result tells three outcomes apart: 1 for an accepted login, -1 for a refused login or an
// unusable name or password, 0 when no connection came about. Comparing the received lines also
// shows that a refused user ends the exchange before the password is sent.
TEST_F(MailCheck, TheExportAcceptsRefusesAndNeverReachesWhatItMustNot) {
    ASSERT_TRUE(lib_.loaded()) << lib_.error();
    auto check = lib_.bind<setExistusers_t>("setExistusers");
    const std::string password = RandomPassword();
    // In the last case "user " and 250 letters make 255 bytes, and the line end takes the command
    // past the limit. The CR LF case would put a second command on the wire if the name were sent
    // as it stands.
    struct Case {
        const char* what;
        std::string user, password;
        bool useName;  // give the server as a name, not an address
        int result;
        std::vector<std::string> seen;  // lines the server receives; {"-"}: no connection at all
    } cases[] = {
        {"accepted", "zhang", password, false, 1, {"user zhang", "pass " + password, "quit"}},
        {"password refused", "zhang", "wrong", false, -1, {"user zhang", "pass wrong"}},
        {"user refused: no PASS sent", "nobody", password, false, -1, {"user nobody"}},
        {"a host name is not resolved", "zhang", password, true, 0, {"-"}},
        {"CR LF in the name", "zhang\r\nDELE 1", password, false, -1, {"-"}},
        {"NUL in the password", "zhang", std::string("a\0b", 3), false, -1, {"-"}},
        {"a command over 255 bytes", std::string(250, 'u'), password, false, -1, {"-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh server for each case, so lines and connections of one case cannot show up in the
        // next.
        Pop3Server server("+OK POP3 ready\r\n", account("zhang", password));
        EXPECT_EQ(check(c.user, c.password, c.useName ? "localhost" : "127.0.0.1", std::to_string(server.port())),
                  c.result);
        if (c.seen == std::vector<std::string>{"-"}) {
            EXPECT_FALSE(server.accepted());
        } else {
            // The quit is sent without waiting, so the server may see it a little later.
            EXPECT_EQ(server.waitLines(c.seen.size()), c.seen);
        }
    }
}

// A greeting that never completes is no connection: 0 from the export, and
// the wait ends with the peer's close or the reply's size, not the time-out.
TEST_F(MailCheck, AGreetingThatNeverCompletesIsNoConnection) {
    ASSERT_TRUE(lib_.loaded()) << lib_.error();
    auto check = lib_.bind<setExistusers_t>("setExistusers");
    // 4 + 300 * 1024 = 307204 bytes without a line end, enough to reach the session's limit on a
    // reply.
    const std::string endless = "+OK " + std::string(300 * 1024, 'x');
    struct Case {
        const char* what;
        std::string greeting;
        const char* status;
    } cases[] = {
        {"closed mid-line", "+OK POP3 re" + std::string(Pop3Server::kClose), "Connection Closed!"},
        {"closed before a word", std::string(Pop3Server::kClose), "Receive Buffer is empty!"},
        {"a line that never ends", endless, "Reply line too long!"},
        {"a line that never ends, then a close", endless + Pop3Server::kClose, "Reply line too long!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The export returns only a number, so each greeting is played twice: here for the
            // result 0, then to a session of its own whose status tells why the connect failed.
            Pop3Server server(c.greeting, nullptr);
            EXPECT_EQ(check("zhang", "secret", "127.0.0.1", std::to_string(server.port())), 0);
        }
        Pop3Server server(c.greeting, nullptr);
        CPop3Session s;
        // So long a time-out makes a wait that ends only by it stall the test, instead of letting
        // it pass unnoticed.
        s.m_timeout = 600000;
        EXPECT_FALSE(s.Connect("127.0.0.1", server.port()));
        EXPECT_EQ(s.status(), c.status);
        // Disconnect succeeds even after a connect that failed.
        EXPECT_TRUE(s.Disconnect());
    }
    // A reply cut off by the close is no acceptance.
    Pop3Server cut("+OK ready\r\n", [](const std::string& line) -> std::string {
        return is(line, "user") ? "+OK send PASS\r\n" : "+OK wel" + std::string(Pop3Server::kClose);
    });
    EXPECT_EQ(check("zhang", "secret", "127.0.0.1", std::to_string(cut.port())), -1);
}

// Connect includes the wait for the greeting, so an open socket is not enough for success. The
// short limit of 100 keeps the test quick, and the status sets this failure apart from a closed
// connection.
TEST(Pop3Session, ASilentServerFailsTheConnectAtTheTimeout) {
    Pop3Server server("", nullptr);
    CPop3Session s;
    s.m_timeout = 100;
    EXPECT_FALSE(s.Connect("127.0.0.1", server.port()));
    EXPECT_EQ(s.status(), "Connection TimeOut!");
    EXPECT_TRUE(s.Disconnect());
}

// APOP sends the MD5 digest, in hexadecimal, of the stamp followed directly by the password, so
// the password itself does not cross the wire. The stamp counts with its angle brackets.
TEST(Pop3Session, ApopSendsTheDigestOfTheGreetingsStampAndThePassword) {
    // The example exchange of the POP3 standard.
    const std::string stamp = "<1896.697170952@dbc.mtview.ca.us>";
    Pop3Server server("+OK POP3 server ready " + stamp + "\r\n", [](const std::string& line) -> std::string {
        // The whole line is compared, so a wrong digest, or one in capitals, would be refused.
        if (line == "apop mrose c4c9334bac560ecc979e58001b3e22fb") return "+OK maildrop has 1 message\r\n";
        if (is(line, "quit")) return "+OK\r\n";
        return "-ERR permission denied\r\n";
    });
    CPop3Session s;
    ASSERT_TRUE(s.Connect("127.0.0.1", server.port()));
    EXPECT_EQ(s.timeStamp(), stamp);
    EXPECT_TRUE(s.Login("mrose", "tanstaaf", true));
    EXPECT_TRUE(s.Disconnect());

    // This server offers a stamp too but refuses whatever it is sent, so the failure comes from
    // the reply and not from a missing stamp.
    Pop3Server wrong("+OK ready " + stamp + "\r\n", [](const std::string&) { return "-ERR permission denied\r\n"; });
    CPop3Session w;
    ASSERT_TRUE(w.Connect("127.0.0.1", wrong.port()));
    EXPECT_FALSE(w.Login("mrose", "other", true));
    EXPECT_EQ(w.status(), "Username or Password error!");
}

TEST(Pop3Session, WithoutAStampApopIsImpossibleButUserAndPassStillWork) {
    const std::string password = RandomPassword();
    Pop3Server server("+OK POP3 ready\r\n", account("zhang", password));
    CPop3Session s;
    ASSERT_TRUE(s.Connect("127.0.0.1", server.port()));
    EXPECT_TRUE(s.timeStamp().empty());
    // The failed APOP attempt leaves the connection usable: the login with user and pass below
    // runs on the same session without a new connect.
    EXPECT_FALSE(s.Login("zhang", password, true));
    EXPECT_EQ(s.status(), "Apop error!");
    EXPECT_TRUE(s.Login("zhang", password, false));
    // The status is text a caller may show or log, so the password must not appear in it.
    EXPECT_EQ(s.status().find(password), std::string::npos);
    EXPECT_TRUE(s.Disconnect());
}

TEST(Pop3Session, AServerThatClosesReleasesTheWaitAtOnce) {
    // The greeting is complete and the close comes on the first command, so Connect succeeds and
    // Login is the call that has to notice it.
    Pop3Server server("+OK ready\r\n", [](const std::string&) { return std::string(Pop3Server::kClose); });
    CPop3Session s;
    s.m_timeout = 600000;  // the close, not the time-out, must end the wait
    ASSERT_TRUE(s.Connect("127.0.0.1", server.port()));
    EXPECT_FALSE(s.Login("zhang", "secret", false));
    EXPECT_EQ(s.status(), "Receive Buffer is empty!");
    EXPECT_TRUE(s.Disconnect());
}

}  // namespace
}  // namespace sgt
