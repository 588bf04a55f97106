// The rights store through the library's exports, on both engines.
#include <algorithm>
#include <map>

#include "sg_support.h"
#include "testing/fixtures.h"
#include "ui/app.h"

namespace sgt {
namespace {

using sheetguard::FileRightsRecord;

// Users, flags and limits are parallel lists: entry i of each belongs to the same user. Left out,
// the limits stay empty.
FileRightsRecord secretRecord(int fid, std::vector<uint32_t> users, std::vector<uint32_t> flags,
                              std::vector<std::string> limits = {}) {
    FileRightsRecord r;
    r.fid = fid;
    r.security = 1;
    r.projectId = kProject;
    r.userIds = std::move(users);
    r.flags = std::move(flags);
    r.timeLimits = std::move(limits);
    return r;
}

// What is stored for a drawing, user by user: flag and limit text.
std::map<uint32_t, std::pair<uint32_t, std::string>> storedRights(Library& lib, int fid, int* security = nullptr) {
    auto get = SG_BIND(lib, getExistFidRight);
    FileRightsRecord r;
    r.fid = fid;
    EXPECT_EQ(get(&r), 1);
    if (security) *security = r.security;
    // EXPECT is used because ASSERT cannot return from a function with a result. The loop
    // therefore goes on after a mismatch and puts "?" where a limit is missing. Keying by user
    // makes the comparison independent of row order.
    EXPECT_EQ(r.timeLimits.size(), r.userIds.size());
    std::map<uint32_t, std::pair<uint32_t, std::string>> out;
    for (size_t i = 0; i < r.userIds.size(); ++i)
        out[r.userIds[i]] = {r.flags[i], i < r.timeLimits.size() ? r.timeLimits[i] : "?"};
    return out;
}

TEST(SheetguardLibrary, ExportsAllTenFunctionsByName) {
    Library lib;
    ASSERT_TRUE(lib.loaded()) << lib.error();
    EXPECT_NE(SG_BIND(lib, GetCADString), nullptr);
    EXPECT_NE(SG_BIND(lib, GetIntersectionRect), nullptr);
    EXPECT_NE(SG_BIND(lib, ShowErrorRptDlg), nullptr);
    EXPECT_NE(SG_BIND(lib, getExistFidRight), nullptr);
    EXPECT_NE(SG_BIND(lib, getWriteDwgRight), nullptr);
    EXPECT_NE(SG_BIND(lib, setExistFidDwgRights), nullptr);
    EXPECT_NE(SG_BIND(lib, setExistusers), nullptr);
    EXPECT_NE(SG_BIND(lib, setUnExistFidDwgRights), nullptr);
    EXPECT_NE(SG_BIND(lib, writeMultiFidRightToDB), nullptr);
    EXPECT_NE(SG_BIND(lib, writeOneFidRightToDB), nullptr);
    // Only the exports are visible: the library's own helpers stay hidden.
    EXPECT_EQ(lib.symbol("QueryWriteRight"), nullptr);
    // The same helper under its mangled C++ name, as sheetguard::QueryWriteRight(int, int); the
    // lookup above would find it only with C linkage.
    EXPECT_EQ(lib.symbol("_ZN10sheetguard15QueryWriteRightEii"), nullptr);
}

// The exports report failure differently: the two that read return -1, the two that write return
// 0. A caller must not take 0 from getWriteDwgRight for an error, since there it means no right to
// write.
TEST(SheetguardLibrary, WithoutConfigTheRightsExportsReportFailure) {
    zt::TempDir dir("sg-noconfig");
    zt::IsolateProcess(dir.path());
    Library lib;
    ASSERT_TRUE(lib.loaded()) << lib.error();
    EXPECT_EQ(SG_BIND(lib, getWriteDwgRight)(kSecretFid, kOwner), -1);
    FileRightsRecord r = secretRecord(kSecretFid, {10}, {1});
    EXPECT_EQ(SG_BIND(lib, getExistFidRight)(&r), -1);
    EXPECT_EQ(r.userIds, std::vector<uint32_t>{10});  // untouched
    EXPECT_EQ(SG_BIND(lib, writeOneFidRightToDB)(&r), 0);
    std::vector<FileRightsRecord> many{r};
    EXPECT_EQ(SG_BIND(lib, writeMultiFidRightToDB)(&many), 0);
    // Without a database there is no report server: the report says so and closes.
    ui::EnsureApplication();
    ui::TestDriver driver;
    // The answer has to be waiting before the export opens its message box.
    driver.Answer(ui::IDOK);
    SG_BIND(lib, ShowErrorRptDlg)();
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"无法获得错误报告服务器地址！"});
    EXPECT_TRUE(driver.Faults().empty());
}

class RightsStore : public EngineTest {};

TEST_P(RightsStore, WriteRightAnswersByFlagLimitAndSecurity) {
    auto write = SG_BIND(lib(), writeOneFidRightToDB);
    // Reading down the lists, kReader has flag 0 and is refused, kExpired has flag 1 but a limit
    // in 2001 and is refused too, and kFuture has flag 1 with a limit in 2999 and may write.
    FileRightsRecord r = secretRecord(kSecretFid, {kOwner, kReader, kWriter, kExpired, kFuture},
                                      {1, 0, 1, 1, 1},
                                      {"", "", "", "2001-1-1 0:0:0", "2999-12-31 23:59:59"});
    ASSERT_EQ(write(&r), 1);

    auto right = SG_BIND(lib(), getWriteDwgRight);
    // The rows matter only for a secret drawing. A public one, one without versions and the
    // unknown number 999 all answer 1, even for a user who is listed nowhere.
    struct Case {
        const char* what;
        int fid, user, expected;
    } cases[] = {
        {"owner", kSecretFid, kOwner, 1},
        {"read-only user", kSecretFid, kReader, 0},
        {"read-write user", kSecretFid, kWriter, 1},
        {"expired limit", kSecretFid, kExpired, 0},
        {"limit in the future", kSecretFid, kFuture, 1},
        {"not listed", kSecretFid, kOutsider, 0},
        {"system manager not listed", kSecretFid, kManager, 0},
        {"public drawing", kPublicFid, kOutsider, 1},
        {"system manager on a public drawing", kPublicFid, kManager, 1},
        {"drawing without versions", kNoVersionFid, kOutsider, 1},
        {"unknown drawing", 999, kOutsider, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(right(c.fid, c.user), c.expected) << c.what;

    // Asking twice gives the same answer, and the expired row is still there.
    EXPECT_EQ(right(kSecretFid, kExpired), 0);
    // An expired limit is judged when the right is asked for; the row is not removed. Its date
    // went in as 2001-1-1 0:0:0 and comes back padded to two digits.
    const auto rows = storedRights(lib(), kSecretFid);
    ASSERT_EQ(rows.count(kExpired), 1u);
    EXPECT_EQ(rows.at(kExpired).second, "2001-01-01 00:00:00");

    // A system manager writes a secret drawing only through a row of his own.
    FileRightsRecord withManager = secretRecord(kSecretFid, {kOwner, kManager}, {1, 1});
    // A write replaces the drawing's whole list and does not add to it.
    ASSERT_EQ(write(&withManager), 1);
    EXPECT_EQ(right(kSecretFid, kManager), 1);
    // Secret with an empty list is a valid state in which nobody may write, not even the drawing's
    // creator.
    FileRightsRecord nobody = secretRecord(kSecretFid, {}, {});
    ASSERT_EQ(write(&nobody), 1);
    EXPECT_EQ(right(kSecretFid, kManager), 0);
    EXPECT_EQ(right(kSecretFid, kOwner), 0);
}

TEST_P(RightsStore, WriteOneKeepsTimeLimitsAndReadsThemBack) {
    auto write = SG_BIND(lib(), writeOneFidRightToDB);
    auto get = SG_BIND(lib(), getExistFidRight);

    FileRightsRecord r = secretRecord(kOtherFid, {kOwner, kReader, kWriter}, {1, 0, 1},
                                      {"2030-1-2 3:4:5", "", "2031-12-30 23:59:01"});
    ASSERT_EQ(write(&r), 1);
    // -2 is none of the values the tests expect from a read (1, 0 or -1), so it shows whether the
    // field was filled.
    int security = -2;
    auto rows = storedRights(lib(), kOtherFid, &security);
    EXPECT_EQ(security, 1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[kOwner], std::make_pair(1u, std::string("2030-01-02 03:04:05")));
    EXPECT_EQ(rows[kReader], std::make_pair(0u, std::string()));
    EXPECT_EQ(rows[kWriter], std::make_pair(1u, std::string("2031-12-30 23:59:01")));

    // Saving what was read back keeps the limits.
    FileRightsRecord again;
    again.fid = kOtherFid;
    ASSERT_EQ(get(&again), 1);
    // The padded form that a read returns must be accepted as input again, so that loading and
    // saving a record loses nothing.
    ASSERT_EQ(write(&again), 1);
    EXPECT_EQ(storedRights(lib(), kOtherFid), rows);

    // Limits not one per user: every row goes without one.
    FileRightsRecord shortLimits = secretRecord(kOtherFid, {kOwner, kReader}, {1, 0}, {"2030-1-2 3:4:5"});
    // One limit for two users cannot be matched by position. The write still succeeds, but even
    // kOwner, whose entry was present, ends up without a limit.
    ASSERT_EQ(write(&shortLimits), 1);
    rows = storedRights(lib(), kOtherFid);
    EXPECT_EQ(rows[kOwner].second, "");
    EXPECT_EQ(rows[kReader].second, "");

    // A limit that is no date refuses the write and leaves the rows alone.
    FileRightsRecord bad = secretRecord(kOtherFid, {kWriter}, {1}, {"morgen"});
    EXPECT_EQ(write(&bad), 0);
    // The refused record named one user, so the two rows still here are those of the write before:
    // nothing was deleted ahead of the failure.
    EXPECT_EQ(storedRights(lib(), kOtherFid).size(), 2u);

    // Written public: no rows, every version public.
    FileRightsRecord open;
    open.fid = kOtherFid;
    open.security = 0;
    open.userIds = {kOwner};
    open.flags = {1};
    ASSERT_EQ(write(&open), 1);
    // The user listed in the record is ignored once security is 0.
    EXPECT_TRUE(storedRights(lib(), kOtherFid, &security).empty());
    EXPECT_EQ(security, 0);
    EXPECT_EQ(SG_BIND(lib(), getWriteDwgRight)(kOtherFid, kOutsider), 1);
}

// The preset security 0 and project 7 differ from the stored 1 and 1, so the checks can tell which
// fields the read fills and which it leaves.
TEST_P(RightsStore, ReadingRightsLeavesTheRecordsOwnFields) {
    auto get = SG_BIND(lib(), getExistFidRight);
    FileRightsRecord r;
    r.fid = kSecretFid;
    r.drawingName = "首层平面";
    r.projectId = 7;
    r.security = 0;
    ASSERT_EQ(get(&r), 1);
    EXPECT_EQ(r.security, 1);
    EXPECT_EQ(r.drawingName, "首层平面");
    EXPECT_EQ(r.projectId, 7);
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (size_t i = 0; i < r.userIds.size(); ++i) pairs.emplace_back(r.userIds[i], r.flags[i]);
    // Rows may come back in any order, so they are sorted before the comparison with those the
    // fixture inserted.
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(pairs, (std::vector<std::pair<uint32_t, uint32_t>>{{10, 1}, {11, 0}, {12, 1}}));

    // No version row: security -1, the users found (none here).
    FileRightsRecord none;
    none.fid = kNoVersionFid;
    // The lists start filled to show that a successful read empties them first, unlike a failed
    // one, which leaves them alone.
    none.userIds = {1};
    none.flags = {1};
    ASSERT_EQ(get(&none), 1);
    EXPECT_EQ(none.security, -1);
    EXPECT_TRUE(none.userIds.empty());
}

TEST_P(RightsStore, WriteMultiStopsAtTheFirstFailingRecord) {
    auto multi = SG_BIND(lib(), writeMultiFidRightToDB);
    std::vector<FileRightsRecord> none;
    // An empty list is a success, not an error.
    EXPECT_EQ(multi(&none), 1);

    std::vector<FileRightsRecord> records{
        secretRecord(kPublicFid, {kOwner, kReader}, {1, 0}, {"2030-1-1 0:0:0", ""}),
        secretRecord(kOtherFid, {kWriter}, {1}),
        // More users than flags: this record cannot be written.
        secretRecord(kNoVersionFid, {kOwner, kReader}, {1}),
        secretRecord(kSecretFid, {kOutsider}, {1}),
    };
    // The records are not one transaction: 0 means that some record failed, while those before it
    // stay written, as the checks below show.
    EXPECT_EQ(multi(&records), 0);

    int security = -2;
    auto first = storedRights(lib(), kPublicFid, &security);
    // The fixture stores this drawing as public, so the value 1 comes from the first record.
    EXPECT_EQ(security, 1);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[kOwner].second, "");  // written without time limits
    EXPECT_EQ(storedRights(lib(), kOtherFid).size(), 1u);
    EXPECT_TRUE(storedRights(lib(), kNoVersionFid).empty());
    // The fourth record was not written: drawing 100 keeps its three users.
    EXPECT_EQ(storedRights(lib(), kSecretFid).size(), 3u);
    EXPECT_EQ(SG_BIND(lib(), getWriteDwgRight)(kSecretFid, kOutsider), 0);
}

ZT_INSTANTIATE_ENGINES(RightsStore);

}  // namespace
}  // namespace sgt
