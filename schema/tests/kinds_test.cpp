// The column kinds of the schema reach the getters with the variant types the
// data layer branches on, on both engines; the attribute columns are added,
// found without regard to case, and dropped at run time.
#include <gtest/gtest.h>

#include "adodb/sql.h"
#include "dataaccess/ado_wrapper.h"
#include "support.h"

using adodb::Variant;
using dataaccess::CAdoRecordset;

namespace {

class KindsTest : public st::EngineTest {
protected:
    void SetUp() override {
        st::EngineTest::SetUp();
        if (IsSkipped()) return;
        auto r = place_->initdb({}, "kinds-pw");
        ASSERT_EQ(r.rc, 0) << r.output;
        c_ = place_->open(place_->catalog());
    }
    void TearDown() override {
        if (c_) c_->Close();
    }
    adodb::ConnectionPtr c_;
};

TEST_P(KindsTest, ColumnKindsGiveTheirVariantTypesThroughTheGetters) {
    win::DateTime when;
    when.year = 2004, when.month = 3, when.day = 5, when.hour = 10, when.minute = 20, when.second = 30;
    c_->Execute("INSERT INTO drfilehistory (fid, version, actdate, comment, filesize, fblob) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                {70000, 2, Variant::Date(when), "首版 A", 1024, Variant::Blob({1, 2, 3})});
    c_->Execute("INSERT INTO projects (id, name, charge) VALUES (?, ?, ?)", {1, "P", 12.5});
    c_->Execute("INSERT INTO zunro_log (id, operate, type) VALUES (?, ?, ?)", {1, "x", 0});
    c_->Execute("INSERT INTO groupmsgtab (msgid, uid, treated, delflag) VALUES (1, 2, 0, 0)");

    CAdoRecordset rs;
    ASSERT_TRUE(rs.Open(c_, "SELECT fid, version, actdate, comment, filesize, fblob, oid, remark "
                            "FROM DrFileHistory WHERE fid = 70000"));
    auto vt = [&](const char* col) { return rs.m_pRecordset->Fields(col).Value().vt(); };
    EXPECT_EQ(vt("fid"), adodb::VT_I4);
    EXPECT_EQ(vt("actdate"), adodb::VT_DATE);
    EXPECT_EQ(vt("comment"), adodb::VT_BSTR);
    EXPECT_EQ(vt("filesize"), adodb::VT_I4);
    EXPECT_EQ(vt("fblob"), adodb::VT_ARRAY_UI1);
    EXPECT_EQ(vt("oid"), adodb::VT_NULL);

    int i = 0;
    long l = 0;
    EXPECT_TRUE(rs.GetFieldValue("fid", l));
    EXPECT_EQ(l, 70000);
    EXPECT_TRUE(rs.GetFieldValue(static_cast<short>(1), i));
    EXPECT_EQ(i, 2);
    EXPECT_TRUE(rs.GetFieldValue("filesize", i));
    EXPECT_EQ(i, 1024);
    i = 9;
    EXPECT_TRUE(rs.GetFieldValue("oid", i));  // NULL reads 0
    EXPECT_EQ(i, 0);
    win::DateTime d;
    EXPECT_TRUE(rs.GetFieldValue("actdate", d));
    EXPECT_EQ(d.ToCanonical(), "2004-03-05 10:20:30.000");
    std::string text;
    EXPECT_TRUE(rs.GetFieldValue("comment", text));
    EXPECT_EQ(text, "首版 A");
    EXPECT_TRUE(rs.GetFieldValue("fid", text));
    EXPECT_EQ(text, "70000");
    text = "kept";
    EXPECT_TRUE(rs.GetFieldValue("remark", text));  // NULL leaves the buffer
    EXPECT_EQ(text, "kept");
    rs.Close();

    ASSERT_TRUE(rs.Open(c_, "SELECT charge FROM projects WHERE id = 1"));
    // Amounts are exact decimals of two places on both engines.
    EXPECT_EQ(rs.m_pRecordset->Fields(0L).Value().vt(), adodb::VT_DECIMAL);
    EXPECT_EQ(rs.m_pRecordset->Fields(0L).Value().AsDec().text, "12.50");
    double money = 0;
    EXPECT_TRUE(rs.GetFieldValue("charge", money));
    EXPECT_DOUBLE_EQ(money, 12.5);
    EXPECT_FALSE(rs.GetFieldValue("charge", i));  // an amount is no integer for the int getter
    rs.Close();

    // Defaults: the log's time and the receiver's back flag.
    ASSERT_TRUE(rs.Open(c_, "SELECT op_time FROM zunro_log WHERE id = 1"));
    EXPECT_EQ(rs.m_pRecordset->Fields(0L).Value().vt(), adodb::VT_DATE);
    EXPECT_TRUE(rs.GetFieldValue("op_time", d));
    EXPECT_EQ(d.year, win::DateTime::Now().year);
    rs.Close();
    ASSERT_TRUE(rs.Open(c_, "SELECT backflag FROM groupmsgtab WHERE msgid = 1"));
    EXPECT_EQ(rs.m_pRecordset->Fields(0L).Value().vt(), adodb::VT_I4);
    rs.Close();

    // Expression columns, which SQLite types by storage class or by hint.
    ASSERT_TRUE(rs.Open(c_, "SELECT count(*) AS n, max(version) AS v, max(ISNULL(oid, 0)) AS o, " +
                                adodb::sql::Typed("max(actdate)", adodb::VT_DATE) +
                                " AS last, GETDATE() AS now FROM drfilehistory"));
    EXPECT_EQ(vt("n"), adodb::VT_I4);
    EXPECT_EQ(vt("v"), adodb::VT_I4);
    EXPECT_EQ(vt("o"), adodb::VT_I4);
    EXPECT_EQ(vt("last"), adodb::VT_DATE);
    EXPECT_EQ(vt("now"), adodb::VT_DATE);
    rs.Close();
}

TEST_P(KindsTest, AttributeColumnIsAddedFoundInOtherCaseAndDropped) {
    // The seed owns A12; removing the attribute drops it, defining one adds it
    // again with whichever text type the defining program writes.
    c_->Execute("ALTER TABLE DrAttributes DROP COLUMN A12");
    for (const char* type : {"nchar(50)", "char(100)", "varchar(200)"}) {
        SCOPED_TRACE(type);
        c_->Execute(std::string("ALTER TABLE DrAttributes ADD A12 ") + type);
        c_->Execute("INSERT INTO DrAttributes (FID, SID, PID, A12) VALUES (?, ?, ?, ?)",
                    {12, 1, 1, "Tower-B 塔楼"});
        auto found = st::Scalar(c_, "SELECT fid FROM drattributes WHERE a12 = ?", {"TOWER-b 塔楼"});
        EXPECT_EQ(st::AsText(found), "12");
        auto value = st::Scalar(c_, "SELECT A12 FROM DRATTRIBUTES WHERE fid = 12");
        EXPECT_EQ(value.vt(), adodb::VT_BSTR);
        EXPECT_EQ(st::AsText(value), "Tower-B 塔楼");
        c_->Execute("DELETE FROM drattributes WHERE fid = 12");
        c_->Execute("ALTER TABLE DrAttributes DROP COLUMN A12");
        EXPECT_THROW(st::Scalar(c_, "SELECT a12 FROM drattributes"), adodb::ComError);
    }
    // The fixed columns keep their place in front.
    auto rs = adodb::Recordset::Create();
    rs->Open("SELECT * FROM drattributes", c_);
    EXPECT_EQ(rs->Fields(0L).Name(), "fid");
    EXPECT_EQ(rs->Fields(1L).Name(), "sid");
    EXPECT_EQ(rs->Fields(2L).Name(), "pid");
    rs->Close();
}

ZT_INSTANTIATE_ENGINES(KindsTest);

}  // namespace
