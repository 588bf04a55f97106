// The login values the module reads from the registry store.
#include "folio_support.h"
#include "shell/login_values.h"
#include "shell/system_settings.h"
#include "win/registry.h"

namespace {

// Writes login values to the registry store and checks how the module's readers turn them into
// numbers, with one known user, 12, in the users table.
class LoginValuesTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (12, '甲', 'jia', 0)");
    }
};

TEST_P(LoginValuesTest, ReadUIDKnowsOnlyAStoredIdOfAUser) {
    // Digits at the start are enough: "12x" reads as 12, while "abc" and an empty text read as 0.
    // 13 is a number but no user, so ReadUID gives -1 where the settings give 0.
    struct Case {
        const char* uid;  // null: no key
        int readUID;
        int settingsUserId;
    } cases[] = {
        {"12", 12, 12}, {"", 0, 0}, {"-5", -1, 0}, {nullptr, -1, 0}, {"13", -1, 0}, {"abc", 0, 0}, {"12x", 12, 12},
    };
    for (const Case& c : cases) {
        foliotest::LogIn(c.uid);
        EXPECT_EQ(folio::ReadUID(), c.readUID) << (c.uid ? c.uid : "no key");
        EXPECT_EQ(folio::CSystemSettings().userId, c.settingsUserId) << (c.uid ? c.uid : "no key");
    }
}

TEST_P(LoginValuesTest, TheSpecialityAndOtherValuesAreReadAsTheyStand) {
    const char* key = "SOFTWARE\\Tolvar\\Zunro\\specialty";
    win::reg::DeleteKey(win::reg::Hive::LocalMachine, key);
    EXPECT_EQ(folio::ReadSpecialty(), -1);
    win::reg::SetString(win::reg::Hive::LocalMachine, key, "", "3");
    EXPECT_EQ(folio::ReadSpecialty(), 3);
    win::reg::SetString(win::reg::Hive::LocalMachine, key, "", "-2");
    // A negative value gives the same -1 as a missing key, though ReadRegString below still
    // returns the stored "-2".
    EXPECT_EQ(folio::ReadSpecialty(), -1);
    std::string text = "untouched";
    // A result other than 0 means nothing was read, and the text keeps its old content.
    EXPECT_NE(folio::ReadRegString("NoSuchValue", text), 0);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(folio::ReadRegString("specialty", text), 0);
    EXPECT_EQ(text, "-2");
}

ZT_INSTANTIATE_ENGINES(LoginValuesTest);

}  // namespace
