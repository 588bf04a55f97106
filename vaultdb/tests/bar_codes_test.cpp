// Bar codes through the loaded library: the counter, provisional codes, free
// variants, and two processes advancing the counter together.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "frame_support.h"
#include "ui/test_driver.h"

namespace {

// The check digit on the character codes of the first twelve characters.
bool wellFormed(const std::string& code) {
    // Weights alternate 3 and 1 over the character codes, not the digit values. For 0200640600372
    // the codes give 24 * 48 = 1152 and the digits 46, so the sum is 1198 and the check digit 2
    // brings it to 1200.
    if (code.size() != 13) return false;
    int s = 0;
    for (int i = 0; i < 12; ++i) s += static_cast<unsigned char>(code[i]) * (i % 2 == 0 ? 3 : 1);
    return (s + (code[12] - '0')) % 10 == 0;
}

class BarCodes : public vt::EngineTest {
protected:
    // The driver lives as long as the fixture, so a message raised anywhere in a test is seen
    // here, before the base class cleans up.
    void TearDown() override {
        // A counter that cannot be taken says so; none of these cases may.
        EXPECT_TRUE(driver_.Messages().empty());
        vt::EngineTest::TearDown();
    }
    void setCounter(const std::string& value) {
        sql("UPDATE code_rule SET newvalue = '" + value + "' WHERE id = 1");
    }
    // at(0) throws when the counter row does not exist, so a test cannot go on with an empty
    // value.
    std::string counter() { return column("SELECT newvalue FROM code_rule WHERE id = 1").at(0); }
    ui::TestDriver driver_;
};

// The stored value is the serial handed out next. After 9999 the counter returns to 0, and a
// stored value beyond the range, such as 12000, starts again at 0000 and leaves 1.
TEST_P(BarCodes, TheCounterRunsFromZeroTo9999) {
    auto make = VT_BIND(lib(), GetBarCodeString);
    struct Case {
        const char* stored;
        bool advance;
        const char* serial;
        const char* after;
    } cases[] = {
        {"37", true, "0037", "38"},
        {"9999", true, "9999", "0"},
        {"12000", true, "0000", "1"},
    };
    for (const auto& c : cases) {
        setCounter(c.stored);
        std::string code = "0000000000000";
        make(0, c.advance, code);
        ASSERT_TRUE(wellFormed(code)) << code;
        EXPECT_EQ(code.substr(0, 3), "020");
        // Characters 9 to 12 hold the serial, padded to four digits; the check digit follows.
        EXPECT_EQ(code.substr(8, 4), c.serial) << c.stored;
        EXPECT_EQ(counter(), c.after) << c.stored;
    }
    std::string code;
    make(3, true, code);
    EXPECT_EQ(code.substr(0, 3), "010");
    code = "preset";
    // For this first argument no code is made and the caller's string is left as it was.
    make(6, true, code);
    EXPECT_EQ(code, "preset");
    EXPECT_EQ(VT_BIND(lib(), GetBarCodeLength)(), 1);
}

// Without advancing, repeated calls must still differ, so each takes the next serial after the
// stored value while the row stays at 5.
TEST_P(BarCodes, ProvisionalCodesRunOnWithoutMovingTheCounter) {
    auto make = VT_BIND(lib(), GetBarCodeString);
    setCounter("5");
    std::string first, second;
    make(0, false, first);
    make(0, false, second);
    EXPECT_EQ(first.substr(8, 4), "0005");
    EXPECT_EQ(second.substr(8, 4), "0006");
    EXPECT_EQ(counter(), "5");
    // Past 9999 the serial wraps, so the code keeps thirteen digits.
    setCounter("9999");
    std::string wrapped;
    make(0, false, wrapped);
    EXPECT_TRUE(wellFormed(wrapped)) << wrapped;
    // The two provisional codes already given out still count: 9999 + 2 is 10001, of which the
    // last four digits remain.
    EXPECT_EQ(wrapped.substr(8, 4), "0001");
}

// The search goes upward in the two digits at positions 11 and 12 and then renews the check digit.
// From 37, with 38 also taken, it reaches 39. On a result of 0 the caller's code stays unchanged.
TEST_P(BarCodes, AFreeVariantChangesTheTwoDigitsBeforeTheCheckDigit) {
    auto free = VT_BIND(lib(), IsBarCodeAvailabi);
    const std::string taken[] = {"0200640600372", "0200640600381", "0200640600992"};
    for (int i = 0; i < 3; ++i)
        sql("INSERT INTO DrAttributes (fid, sid, pid, a15) VALUES (" + std::to_string(i + 1) +
            ", 1, 1, '" + taken[i] + "')");
    struct Case {
        const char* in;
        int result;
        const char* out;
    } cases[] = {
        {"0200640600372", 1, "0200640600390"},  // 37 and 38 taken
        {"0200640600390", 1, "0200640600390"},  // free as it stands
        {"0200640600992", 0, "0200640600992"},  // 99 taken, nothing above
        {"020064060037", 0, "020064060037"},    // not thirteen digits
    };
    for (const auto& c : cases) {
        std::string code = c.in;
        EXPECT_EQ(free(code), c.result) << c.in;
        EXPECT_EQ(code, c.out) << c.in;
        if (c.result == 1) {
            EXPECT_TRUE(wellFormed(code));
        }
    }
    // Once attribute 15 has required set to 0, even the code found free above is answered with 0.
    sql("UPDATE attributes SET required = 0 WHERE id = 15");
    std::string code = "0200640600390";
    EXPECT_EQ(free(code), 0);
}

TEST_P(BarCodes, TwoProcessesNeverShareASerial) {
    // Only the catalog's own connection is used here, so the children start
    // with the library's connections closed.
    const std::string out = ::testing::TempDir() + "vault-serials-" + std::to_string(getpid()) + "-";
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        children[k] = fork();
        ASSERT_GE(children[k], 0);
        // Each child writes its serials to its own file, as the parent cannot see the child's
        // memory.
        if (children[k] == 0) {
            auto make = VT_BIND(lib(), GetBarCodeString);
            std::ofstream file(out + std::to_string(k));
            for (int i = 0; i < 200; ++i) {
                std::string code;
                make(0, true, code);
                file << (code.size() == 13 ? code.substr(8, 4) : "bad") << "\n";
            }
            // _exit runs no destructors, so the buffered lines would be lost without this close.
            // _exit itself keeps the child out of the parent's gtest run and exit handlers.
            file.close();
            _exit(0);
        }
    }
    std::set<std::string> serials;
    for (int k = 0; k < 2; ++k) {
        int status = 0;
        // The child must have ended before its file is read, or lines could be absent.
        ASSERT_EQ(waitpid(children[k], &status, 0), children[k]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::ifstream file(out + std::to_string(k));
        for (std::string line; std::getline(file, line);) serials.insert(line);
        std::remove((out + std::to_string(k)).c_str());
    }
    // The set drops duplicates, so 2 * 200 calls yield 400 entries only if no serial was given out
    // twice.
    EXPECT_EQ(serials.size(), 400u);
    EXPECT_EQ(serials.count("bad"), 0u);
    EXPECT_EQ(counter(), "400");
}

ZT_INSTANTIATE_ENGINES(BarCodes);

}  // namespace
