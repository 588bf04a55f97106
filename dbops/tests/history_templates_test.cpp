// Title-block templates of old drawings and their attribute rows: saved in
// the three modes, read back, deleted, each call all or nothing; and the text
// attributes the template editor adds.
#include <gtest/gtest.h>

#include "base_support.h"
#include "dbops/sql/server_clock.h"
#include "dbops/templates/history_templates.h"
#include "testing/system_catalog.h"

namespace {

using Names = std::vector<std::string>;

// Supplies the template and attribute values that the tests save and then compare with the stored
// rows. The expected texts in the tests repeat these values, so a change here has to be made there
// too.
class HistoryTemplates : public bt::CatalogTest {
protected:
    // The id and the creation date are left out, because saving in the new mode assigns them.
    static dbops::HistoryTemplate sample() {
        dbops::HistoryTemplate t;
        t.name = "老图签";
        t.remarks = "八十年代";
        t.size = 1;
        t.xorigin = 120;
        t.yorigin = 5;
        t.xdist = -841;
        t.ydist = 594;
        t.scale = 100;
        t.framePline = 1;
        t.attrNameExploded = 5;
        t.minAttrNumber = 3;
        return t;
    }
    // x moves both boxes together: at -10 the name box runs from -10 to -5 and the value box from
    // -5 to 10. A test passes another x to tell rewritten rows from the earlier ones.
    static dbops::HistoryTemplateAttr attr(int aid, double x = -10) {
        dbops::HistoryTemplateAttr a;
        a.aid = aid;
        a.name = "属性" + std::to_string(aid);
        a.nameBox = {x, 1, x + 5, 2};
        // Seven decimals, one more than is stored, so that the rounding to 2.123457 shows when the
        // row is read back.
        a.valueBox = {x + 5, 1, x + 20, 2.1234567};
        a.projKey = aid == 1;
        a.stampKey = aid == 2;
        return a;
    }
    // Gives row ids, not attribute ids, so a test can see whether a save kept the rows it found.
    Names attrIds(int oid) { return column("SELECT id FROM oldstattributes WHERE oid = ? ORDER BY id", {oid}); }
};

TEST_P(HistoryTemplates, ANewTemplateTakesTheNextIdAndTheServersDate) {
    // Id 4 is taken beforehand, so the new template must get 5.
    exec("INSERT INTO oldstamp (id, name, create_date) VALUES (4, 'old', 'x')");
    auto t = sample();
    ASSERT_TRUE(dbops::SaveHistoryTemplate(conn(), dbops::kHistoryNew, t));
    EXPECT_EQ(t.id, 5);
    const std::string today = dbops::GetServerDateText(conn());
    EXPECT_EQ(row("SELECT name, stamp_size, create_date, remarks, frame_is_pline, attrname_is_exploded, "
                  "min_attr_number FROM oldstamp WHERE id = 5", 7),
              (Names{"老图签", "1", today, "八十年代", "1", "1", "3"}));

    // A change keeps the name and the date whatever the caller holds.
    t.name = "另一个";
    // The caller's name and date now differ from the stored ones; if either were written, the row
    // comparison in the loop would fail.
    t.createDate = "1999-01-01";
    t.remarks = "改";
    t.xorigin = 1.0000004;  // six decimals
    t.attrNameExploded = 0;
    // For the template row alone both modes give the same result, so one expected row serves them
    // both.
    for (int mode : {dbops::kHistoryChange, dbops::kHistoryRewrite}) {
        ASSERT_TRUE(dbops::SaveHistoryTemplate(conn(), mode, t)) << mode;
        EXPECT_EQ(row("SELECT name, create_date, remarks, attrname_is_exploded FROM oldstamp WHERE id = 5", 4),
                  (Names{"老图签", today, "改", "0"}));
    }
    // The id goes in as text, and found is kept apart from the return value: true with found false
    // means the query worked but there is no such template.
    dbops::HistoryTemplate back;
    bool found = false;
    ASSERT_TRUE(dbops::GetHistoryTemplate(conn(), "5", back, &found));
    EXPECT_TRUE(found);
    EXPECT_DOUBLE_EQ(back.xorigin, 1.0);
    EXPECT_DOUBLE_EQ(back.xdist, -841);
    EXPECT_EQ(back.remarks, "改");
    EXPECT_EQ(back.size, 1);

    // Refused: another mode, a change of a template that is not there.
    const int before = count("oldstamp");
    auto other = sample();
    EXPECT_FALSE(dbops::SaveHistoryTemplate(conn(), 3, other));
    other.id = 77;
    EXPECT_FALSE(dbops::SaveHistoryTemplate(conn(), dbops::kHistoryChange, other));
    EXPECT_EQ(count("oldstamp"), before);
    back = {};
    // The unknown id is no failure, and the template handed in stays empty.
    ASSERT_TRUE(dbops::GetHistoryTemplate(conn(), "77", back, &found));
    EXPECT_FALSE(found);
    EXPECT_EQ(back.name, "");
}

TEST_P(HistoryTemplates, AttributeRowsInTheThreeModes) {
    auto t = sample();
    // The attributes are passed in as 2, 1, so the reader's order by attribute differs from the
    // order in which they were given.
    ASSERT_TRUE(dbops::SaveHistoryTemplateWhole(conn(), dbops::kHistoryNew, t, {attr(2), attr(1)}));
    EXPECT_EQ(attrIds(t.id), (Names{"1", "2"}));
    std::vector<dbops::HistoryTemplateAttr> back;
    ASSERT_TRUE(dbops::GetHistoryTemplateAttrs(conn(), std::to_string(t.id), back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].aid, 1);  // by attribute
    EXPECT_EQ(back[0].projKey, 1);
    EXPECT_EQ(back[1].stampKey, 1);
    EXPECT_DOUBLE_EQ(back[1].valueBox[3], 2.123457);
    EXPECT_EQ(dbops::HistoryBoxText(back[0].nameBox), "x1=-10.000000,y1=1.000000,x2=-5.000000,y2=2.000000");

    // Mode 1 changes the boxes of the rows in place.
    ASSERT_TRUE(dbops::SaveHistoryTemplateWhole(conn(), dbops::kHistoryChange, t, {attr(1, -30), attr(2, -40)}));
    EXPECT_EQ(attrIds(t.id), (Names{"1", "2"}));
    // Ordered by attribute, so -30 must belong to attribute 1 and -40 to attribute 2; a change
    // applied to the wrong row would swap them.
    const Names x1 = column("SELECT attri_name_x1 FROM oldstattributes ORDER BY aid");
    ASSERT_EQ(x1.size(), 2u);
    EXPECT_EQ(std::stod(x1[0]), -30);
    EXPECT_EQ(std::stod(x1[1]), -40);
    // ... and refuses an attribute the template has no row for.
    EXPECT_FALSE(dbops::SaveHistoryTemplateAttrs(conn(), dbops::kHistoryChange, t.id, attr(3)));

    // Mode 2 writes them anew: the template keeps its id.
    const int id = t.id;
    // The new list replaces the old one whole: attribute 2 is not in it and disappears, attribute
    // 3 is added, and two rows remain.
    ASSERT_TRUE(dbops::SaveHistoryTemplateWhole(conn(), dbops::kHistoryRewrite, t, {attr(1), attr(3)}));
    EXPECT_EQ(t.id, id);
    EXPECT_EQ(count("oldstattributes"), 2);
    EXPECT_EQ(column("SELECT aid FROM oldstattributes ORDER BY aid"), (Names{"1", "3"}));

    back.clear();
    // A template without rows, or one that does not exist, gives success and an empty list.
    ASSERT_TRUE(dbops::GetHistoryTemplateAttrs(conn(), "99", back));
    EXPECT_TRUE(back.empty());
}

TEST_P(HistoryTemplates, AFailedRowLeavesTheStoredTemplateAsItWas) {
    auto t = sample();
    ASSERT_TRUE(dbops::SaveHistoryTemplateWhole(conn(), dbops::kHistoryNew, t, {attr(1), attr(2), attr(4)}));
    // Row id, attribute and box position are joined into one text per row, so a lost row, a
    // renumbered one or one left at -50 makes the lists differ.
    const Names before = column("SELECT id || ':' || aid || ':' || attri_name_x1 FROM oldstattributes ORDER BY id");
    // The trigger refuses attribute 5, which stands third in the list below. The changes made
    // ahead of it, including the template's new remarks, have to be undone.
    catalog().refuse("third", "INSERT", "oldstattributes", "new.aid = 5");
    // The change is made on a copy, so t still describes what is stored.
    auto changed = t;
    changed.remarks = "丢了";
    EXPECT_FALSE(dbops::SaveHistoryTemplateWhole(conn(), dbops::kHistoryRewrite, changed,
                                                 {attr(1, -50), attr(2, -50), attr(5, -50)}));
    EXPECT_EQ(column("SELECT id || ':' || aid || ':' || attri_name_x1 FROM oldstattributes ORDER BY id"), before);
    EXPECT_EQ(column("SELECT remarks FROM oldstamp"), Names{"八十年代"});

    // A new template whose rows fail leaves no template row either.
    auto fresh = sample();
    // The trigger is still in place, so the only row of this template fails. Its id must stay 0,
    // or the caller would hold the id of a template that was not stored.
    EXPECT_FALSE(dbops::SaveHistoryTemplateWhole(conn(), dbops::kHistoryNew, fresh, {attr(5)}));
    EXPECT_EQ(count("oldstamp"), 1);
    EXPECT_EQ(fresh.id, 0);
}

TEST_P(HistoryTemplates, DeletionTakesTheRowsTogetherOrReportsFailure) {
    auto a = sample(), b = sample();
    ASSERT_TRUE(dbops::SaveHistoryTemplateWhole(conn(), dbops::kHistoryNew, a, {attr(1), attr(2)}));
    ASSERT_TRUE(dbops::SaveHistoryTemplateWhole(conn(), dbops::kHistoryNew, b, {attr(1)}));
    // Only b's attribute rows are protected, so deleting b has to fail and keep its oldstamp row,
    // while deleting a goes through.
    catalog().refuse("keep_b", "DELETE", "oldstattributes", "old.oid = " + std::to_string(b.id));
    EXPECT_FALSE(dbops::DeleteHistoryTemplate(conn(), b.id));
    EXPECT_EQ(count("oldstamp", "id = ?", {b.id}), 1);
    EXPECT_TRUE(dbops::DeleteHistoryTemplate(conn(), a.id));
    EXPECT_EQ(count("oldstamp"), 1);
    EXPECT_EQ(count("oldstattributes", "oid = ?", {a.id}), 0);
    EXPECT_TRUE(dbops::DeleteHistoryTemplate(conn(), a.id)) << "gone already: nothing to fail";
    // The trigger has to go before b's rows can be deleted. That call takes the attribute rows
    // alone; the template row stays and is the one listed below.
    catalog().dropTrigger("keep_b", "oldstattributes");
    EXPECT_TRUE(dbops::DeleteHistoryTemplateAttrs(conn(), b.id));
    EXPECT_EQ(count("oldstattributes"), 0);
    EXPECT_EQ(count("oldstamp"), 1);

    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(dbops::ListHistoryTemplates(conn(), rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], std::to_string(b.id));
    EXPECT_EQ(rows[0][2], "1");
}

TEST_P(HistoryTemplates, ATextAttributeComesWithItsColumn) {
    // The returned id also names the new drattributes column: id 12 would give a12.
    const int id = dbops::InsertTextAttribute(conn(), "旧图号");
    ASSERT_GT(id, 0);
    EXPECT_EQ(row("SELECT name, dvalue, atype, required, length FROM attributes WHERE id = ?", 5, {id}),
              (Names{"旧图号", "旧图号", "3", "0", "100"}));
    // The column takes 200 characters.
    exec("INSERT INTO drattributes (fid, sid, pid, a" + std::to_string(id) + ") VALUES (1, 0, 1, ?)",
         {std::string(200, 'x')});
    // -5 is a value no lookup gives, so it shows whether the variable was written. An unknown name
    // returns true and leaves it alone, which means a caller must set it beforehand to notice the
    // miss.
    int found = -5;
    EXPECT_TRUE(dbops::GetAttributeIdByName(conn(), found, "旧图号"));
    EXPECT_EQ(found, id);
    found = -5;
    EXPECT_TRUE(dbops::GetAttributeIdByName(conn(), found, "没有"));
    EXPECT_EQ(found, -5);
    // 0 is the stored "not required"; -1 says there is no such attribute.
    EXPECT_EQ(dbops::GetRequiredIDbyAttID(conn(), id), 0);
    EXPECT_EQ(dbops::GetRequiredIDbyAttID(conn(), 9999), -1);

    // A column already there: no attribute row stays behind.
    exec("ALTER TABLE drattributes ADD a" + std::to_string(id + 1) + " VARCHAR(10)");
    // The column for the next id was added by hand, so creating it again fails and the attribute
    // row must not remain.
    EXPECT_EQ(dbops::InsertTextAttribute(conn(), "又一个"), -1);
    EXPECT_EQ(count("attributes", "name = '又一个'"), 0);
}

ZT_INSTANTIATE_ENGINES(HistoryTemplates);

}  // namespace
