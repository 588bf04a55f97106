/*
 * Exercises the settings object against a test database and the registry: bulk load and save,
 * single Setupdesk values, and the zunro_log rows with their kinds and size policy. The tests
 * mostly prepare state through settings helpers, raw SQL or the object's fields, call the object,
 * then check its fields, return values or the stored rows. They work on the global g_sysSettings,
 * so a field set in a test steers the calls after it. Fresh CSystemSettings objects show what was
 * really stored.
 */
#include <gtest/gtest.h>

#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "helm_support.h"

namespace {

using helm::g_sysSettings;

class SystemSettingsTest : public ht::HelmTest {};

TEST_P(SystemSettingsTest, LoadAndSaveRoundTrip) {
    setSetting("LogFile MaxSize", "45");
    removeSetting("Response After Reach MaxSize");
    setSetting("Is Auto Backup", "1");
    setSetting("Auto Backup Dir", "/data/backup///");
    setSetting("Auto Backup Period", "7");
    setSetting("Is Auto Hot Backup", "2");
    setSetting("Server Dir", "");
    removeSetting("Task Notify Freq");
    removeSetting("Clean Up Period");
    exec("INSERT INTO users (userid, firstname, loginname, priority) VALUES (20, 'u', 'u', 0)");
    exec("INSERT INTO userrights (userid, actionid) VALUES (20, 3), (20, 40), (21, 7)");
    g_sysSettings.m_nUserId = 20;

    // The user id must be set before this call, because the rights are loaded for that user: 20
    // gets 3 and 40, while 7 belongs to user 21.
    g_sysSettings.LoadConfig();
    EXPECT_EQ(g_sysSettings.m_nLogMaxSize, 45);
    EXPECT_EQ(g_sysSettings.m_nLogResponse, 0);  // missing
    EXPECT_TRUE(g_sysSettings.m_bAutoBackup);
    EXPECT_FALSE(g_sysSettings.m_bAutoHotBackup);  // only 1 switches it on
    // Loading keeps the trailing separators as stored; the save further down reduces them to one.
    EXPECT_EQ(g_sysSettings.m_strAutoBackupDir, "/data/backup///");
    EXPECT_EQ(g_sysSettings.m_strServerDir, "/");  // an empty folder becomes one separator
    // Missing settings have different defaults: -1 here, 30 for the clean-up period, 0 for the log
    // response.
    EXPECT_EQ(g_sysSettings.m_nTaskNotifyFreq, -1);
    EXPECT_EQ(g_sysSettings.m_nCleanUpPeriod, 30);
    EXPECT_FALSE(g_sysSettings.m_strAppDir.empty());
    EXPECT_EQ(g_sysSettings.m_strAppDir.back(), '/');
    // Sorted as a copy, so the check does not depend on the order in which the rows arrive.
    auto rights = g_sysSettings.m_arrActionRights;
    std::sort(rights.begin(), rights.end());
    EXPECT_EQ(rights, (std::vector<unsigned>{3, 40}));

    g_sysSettings.m_nLogResponse = 1;
    g_sysSettings.m_strAutoHotBackupDir = "";
    // The literal ends in a single backslash, which comes back as a forward slash.
    g_sysSettings.m_strServerDir = "/srv/files\\";
    g_sysSettings.m_nTaskNotifyFreq = 90;
    g_sysSettings.SaveConfig();

    // A second object has none of the values set above in memory, so it can only show what reached
    // the database.
    helm::CSystemSettings other;
    other.LoadConfig();
    EXPECT_EQ(other.m_nLogMaxSize, 45);
    EXPECT_EQ(other.m_nLogResponse, 1);
    EXPECT_TRUE(other.m_bAutoBackup);
    EXPECT_EQ(other.m_strAutoBackupDir, "/data/backup/");
    EXPECT_EQ(other.m_strAutoBackupPeriod, "7");
    EXPECT_EQ(other.m_strAutoHotBackupDir, "/");
    EXPECT_EQ(other.m_strServerDir, "/srv/files/");
    EXPECT_EQ(other.m_nTaskNotifyFreq, 90);
    EXPECT_EQ(other.m_nCleanUpPeriod, 30);
    // The stored "2" was loaded as false, so saving writes it back as "0".
    EXPECT_EQ(column("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'Is Auto Hot Backup'"),
              std::vector<std::string>{"0"});
}

TEST_P(SystemSettingsTest, SetupdeskAccessors) {
    setSetting("K1", "12abc");
    setSetting("K2", "abc");
    struct Case {
        const char* name;
        int expected;
    } cases[] = {{"K1", 12}, {"K2", 0}, {"NoSuchKey", -1}};
    // Leading digits count, so "12abc" gives 12. Text without a number gives 0, which keeps it
    // distinct from a missing row's -1.
    for (const auto& c : cases) EXPECT_EQ(g_sysSettings.ReadSetupdeskIntValue(c.name), c.expected) << c.name;

    std::string value = "stale";
    EXPECT_FALSE(g_sysSettings.ReadSetupdeskValue("NoSuchKey", value));
    EXPECT_EQ(value, "");
    // Writing a name twice replaces its value: the query below finds one row for K3, holding
    // "second".
    ASSERT_TRUE(g_sysSettings.WriteSetupdesk("K3", "first"));
    ASSERT_TRUE(g_sysSettings.WriteSetupdesk("K3", "second"));
    ASSERT_TRUE(g_sysSettings.WriteSetupdeskLong("K4", -7));
    EXPECT_EQ(column("SELECT zusys_value FROM Setupdesk WHERE zusys_name IN ('K3', 'K4') ORDER BY zusys_name"),
              (std::vector<std::string>{"second", "-7"}));
}

TEST_P(SystemSettingsTest, RegistryValues) {
    // A number that is absent reads as -1, while an absent string is reported by a nonzero result
    // and an emptied output.
    EXPECT_EQ(g_sysSettings.ReadRegInt("HelmTestNumber"), -1);
    std::string text = "stale";
    EXPECT_NE(g_sysSettings.ReadRegString("HelmTestNumber", text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(g_sysSettings.WriteRegInt("HelmTestNumber", 42), 0);
    EXPECT_EQ(g_sysSettings.ReadRegInt("HelmTestNumber"), 42);
    EXPECT_EQ(g_sysSettings.WriteRegString("UID", "17"), 0);
    EXPECT_EQ(helm::ReadUID(), 17);
    // The constructor itself picks up the stored UID, without LoadConfig.
    EXPECT_EQ(helm::CSystemSettings().m_nUserId, 17);
}

TEST_P(SystemSettingsTest, LogRowsReadBackByKind) {
    // The ids checked below, 1 and 4, rely on numbering that starts from an empty table.
    exec("DELETE FROM zunro_log");
    g_sysSettings.LoadConfig();
    g_sysSettings.m_strUserName = "张工";
    ASSERT_TRUE(g_sysSettings.WriteSysLog("admin", "登录", "成功"));
    ASSERT_TRUE(g_sysSettings.WriteProjLogAsUser("P1", "修改项目", "成功"));
    ASSERT_TRUE(g_sysSettings.WriteProjLog("P2", "李工", "删除项目", "失败"));
    ASSERT_TRUE(g_sysSettings.WriteSysLog("admin", "退出", "成功"));
    exec("INSERT INTO zunro_log (id, operator_name, operate, state, type, projname) "
         "VALUES (10, '借阅人', '借阅', '成功', 2, 'P1')");
    // Refused entries add no row: the count stays at four written plus one inserted.
    EXPECT_FALSE(g_sysSettings.WriteSysLog("", "x", "成功"));
    EXPECT_FALSE(g_sysSettings.WriteSysLog("a", "", "成功"));
    EXPECT_FALSE(g_sysSettings.WriteLog("a", "b", "成功", 2, ""));
    EXPECT_EQ(count("zunro_log"), 5);

    std::string op, what, time, state;
    int id = -5;
    ASSERT_TRUE(g_sysSettings.ReadFirstSysLogRow(op, what, time, state, &id));
    EXPECT_EQ(op, "admin");
    EXPECT_EQ(what, "登录");
    EXPECT_FALSE(time.empty());
    EXPECT_EQ(id, 1);
    // The object remembers its position between calls and passes over other kinds, here going from
    // row 1 to row 4.
    ASSERT_TRUE(g_sysSettings.ReadNextSysLogRow(op, what, time, state, &id));
    EXPECT_EQ(what, "退出");
    EXPECT_EQ(id, 4);
    EXPECT_FALSE(g_sysSettings.ReadNextSysLogRow(op, what, time, state, &id));
    EXPECT_EQ(op, "");  // emptied before the read

    ASSERT_TRUE(g_sysSettings.ReadFirstProjLogRow("P1", op, what, time, state, &id));
    EXPECT_EQ(op, "张工");
    EXPECT_EQ(what, "修改项目");
    EXPECT_EQ(g_sysSettings.m_strLogFilter, "P1");
    // Row 10 also names P1, but its type is 2, so the project log ends after one row.
    EXPECT_FALSE(g_sysSettings.ReadNextProjLogRow(op, what, time, state, &id));
    ASSERT_TRUE(g_sysSettings.ReadFirstProjLogRow("P2", op, what, time, state, &id));
    EXPECT_EQ(state, "失败");

    // The name does not filter borrow rows: no row carries "ignored", yet row 10 is found.
    ASSERT_TRUE(g_sysSettings.ReadFirstBorrowLogRow("ignored", op, what, time, state, &id));
    EXPECT_EQ(what, "借阅");
    EXPECT_EQ(id, 10);
    EXPECT_FALSE(g_sysSettings.ReadNextBorrowLogRow(op, what, time, state, &id));
    int cursor = 0;
    EXPECT_FALSE(g_sysSettings.ReadLogRow(3, "", op, what, time, state, cursor));

    // A cursor skips rows deleted meanwhile.
    ASSERT_TRUE(g_sysSettings.ReadFirstSysLogRow(op, what, time, state, &id));
    const int gone[] = {4};
    ASSERT_TRUE(g_sysSettings.DeleteLogRows(gone, 1));
    EXPECT_FALSE(g_sysSettings.ReadNextSysLogRow(op, what, time, state, &id));
    EXPECT_TRUE(g_sysSettings.DeleteLogRows(nullptr, 0));

    // Without a name, the name of the last log read that set the filter.
    g_sysSettings.ReadFirstProjLogRow("P2", op, what, time, state, &id);
    g_sysSettings.DeleteZunroLog(helm::kProjLog);
    EXPECT_EQ(count("zunro_log", "projname = 'P2'"), 0);
    // The project log of P1 goes with every row that names it, whatever its type.
    g_sysSettings.DeleteZunroLog(helm::kProjLog, "P1");
    EXPECT_EQ(count("zunro_log", "projname = 'P1'"), 0);
    // Only system row 1 remains: 4 and 3 went earlier, and P1 took both 2 and 10.
    EXPECT_EQ(count("zunro_log"), 1);
    g_sysSettings.DeleteZunroLog(7);
    g_sysSettings.DeleteZunroLog(helm::kSysLog);
    EXPECT_EQ(count("zunro_log"), 0);
    g_sysSettings.ClearLog();
    EXPECT_FALSE(g_sysSettings.ReadFirstSysLogRow(op, what, time, state));
}

TEST_P(SystemSettingsTest, SizePolicyOfTheLog) {
    exec("DELETE FROM zunro_log");
    g_sysSettings.m_nLogResponse = 2;
    // With response 2 the entry is dropped, yet the call still reports success; with 5 it reports
    // failure.
    EXPECT_TRUE(g_sysSettings.WriteSysLog("a", "b", "成功"));
    EXPECT_TRUE(g_sysSettings.WriteProjLog("P", "a", "b", "成功"));
    EXPECT_EQ(count("zunro_log"), 0);

    g_sysSettings.m_nLogResponse = 5;
    EXPECT_FALSE(g_sysSettings.WriteSysLog("a", "b", "成功"));

    exec("INSERT INTO zunro_log (id, operator_name, op_time, operate, state, type) VALUES "
         "(1, 'old', ?, 'x', '成功', 0), (2, 'recent', ?, 'y', '成功', 0)",
         {win::DateTime{2000, 1, 1, 8, 0, 0, 0}, win::DateTime::Now()});
    g_sysSettings.m_nLogResponse = 1;
    g_sysSettings.m_nLogMaxSize = 30;
    // With response 1, writing also removes the row from 2000 and keeps the recent one.
    ASSERT_TRUE(g_sysSettings.WriteSysLog("a", "b", "成功"));
    EXPECT_EQ(column("SELECT operator_name FROM zunro_log ORDER BY id"),
              (std::vector<std::string>{"recent", "a"}));
    // The new id follows the highest remaining id, 2, not the number of rows left.
    EXPECT_EQ(column("SELECT id FROM zunro_log WHERE operator_name = 'a'"), std::vector<std::string>{"3"});
}

// TEST_P bodies run only once their suite is instantiated.
ZT_INSTANTIATE_ENGINES(SystemSettingsTest);

}  // namespace
