// Drawing-list templates and the contents of a drawing list through the
// loaded library, on both engines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "checkin_support.h"
#include "frame_support.h"
#include "testing/fixtures.h"

namespace {

// Checks drawing lists from three sides: the stored templates, the lines built for a project's
// speciality, and the order of lines after real check-ins. The first two fixtures insert their
// rows directly, so expected ids and texts are fixed; the third goes through fileToDB and cuts the
// drawing numbers back out of the finished lines. Output lists are often filled before a call, to
// show whether the library appends or clears. Files are read whole in binary mode, so a drawing
// stored and fetched again is compared byte for byte.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DrawingListTemplates : public vt::EngineTest {
protected:
    // A skip or fatal failure in the base SetUp only leaves that function, so it has to be asked
    // for here before statements are sent to an engine that may not be ready.
    void SetUp() override {
        vt::EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sql("DELETE FROM dwgliststampatt");
        sql("INSERT INTO dwgliststampatt (id, name, dwgrcd) VALUES (1, '图号', 1), (2, '工程名称', 0)");
    }
    std::string tempFolder() {
        std::string folder;
        EXPECT_NE(VT_BIND(lib(), GetZTempPath)(500, folder), 0);
        return folder;
    }
};

TEST_P(DrawingListTemplates, AnEmptyTableHasNoDefaultAndListsNothing) {
    EXPECT_EQ(VT_BIND(lib(), getDefaultStampId)(), 0);
    EXPECT_EQ(VT_BIND(lib(), GetDwgListAtt)(), 0);
    // The entry put in beforehand must survive: with no templates the call still returns 1 and
    // leaves the caller's list as it was.
    std::vector<std::string> names{"caller's"}, remarks;
    std::vector<unsigned> ids, nums;
    std::vector<double> heights;
    EXPECT_EQ(VT_BIND(lib(), getAllStampList)(names, remarks, ids, nums, heights), 1);
    EXPECT_EQ(names, std::vector<std::string>{"caller's"});
    EXPECT_TRUE(ids.empty() && heights.empty());
}

TEST_P(DrawingListTemplates, ATemplateIsCreatedListedAndFetchedWithItsDrawing) {
    auto write = VT_BIND(lib(), writeDrawParamToDB);
    // objData holds a label and a text parted by ^^. perRow is not kept as given but worked out
    // again on fetching from the attribute named by objValueId: attribute 1 has dwgrcd 1 and gives
    // true, attribute 2 has 0 and gives false. Passing the opposite in the first and third objects
    // proves it.
    std::vector<vaultdb::DwgListObjItem> objects{
        {"AcDbText", "图号^^1-01", 1, false},       // record attribute: every row
        {"AcDbText", "工程^^x", 2, false},         // frame attribute: once per sheet
        {"AcDbMText", "none^^ ", 77, true},        // names no attribute: perRow comes back false
        {"AcDbText", "图框属性：制图人^^", static_cast<int>(0u - 12u), false},  // title-block attribute
    };
    int first = -1, second = -1;
    ASSERT_EQ(write(&first, objects, "甲", 1, 20, 7.456, "first"), 1);
    std::vector<vaultdb::DwgListObjItem> none;
    ASSERT_EQ(write(&second, none, "乙", 1, 15, 5.0, ""), 1);
    EXPECT_EQ(second, first + 1);
    // The height is rounded to two decimals before it is stored, 7.456 to 7.46, so the column
    // itself is read here and not only the library's answer.
    const auto stored = column("SELECT recordhight FROM dwgliststamp WHERE id = " + std::to_string(first));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_DOUBLE_EQ(std::stod(stored[0]), 7.46);
    // The objects' ids run on in the order given.
    const auto objectIds = column("SELECT id FROM dwglistdrawdata ORDER BY id");
    ASSERT_EQ(objectIds.size(), 4u);
    EXPECT_EQ(std::stoi(objectIds[3]) - std::stoi(objectIds[0]), 3);

    zt::TempDir dir;
    const std::string drawing = dir.path() + "/list.dxf";
    // The stream is a temporary, closed and flushed at the end of this statement. The file is
    // therefore complete when writeDWGToDB reads it.
    std::ofstream(drawing, std::ios::binary) << "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
    ASSERT_EQ(VT_BIND(lib(), writeDWGToDB)(first, drawing), 1);
    EXPECT_EQ(VT_BIND(lib(), writeDWGToDB)(first, dir.path() + "/missing.dxf"), 0);

    std::vector<std::string> names, remarks;
    std::vector<unsigned> ids, nums;
    std::vector<double> heights;
    ASSERT_EQ(VT_BIND(lib(), getAllStampList)(names, remarks, ids, nums, heights), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"甲", "乙"}));
    EXPECT_EQ(remarks, (std::vector<std::string>{"first", ""}));
    EXPECT_EQ(ids, (std::vector<unsigned>{unsigned(first), unsigned(second)}));
    EXPECT_EQ(nums, (std::vector<unsigned>{20u, 15u}));
    EXPECT_DOUBLE_EQ(heights[0], 7.46);
    EXPECT_EQ(VT_BIND(lib(), GetDwgListAtt)(), 2);
    const int def = VT_BIND(lib(), getDefaultStampId)();
    // Either template may be the default; callers must not count on the first one.
    EXPECT_TRUE(def == first || def == second);

    std::vector<unsigned> got;
    int recordNum = 0, pageNum = 0;
    double height = 0;
    std::vector<vaultdb::DwgListObjItem> fetched;
    // The last argument becomes part of the file name in the temp folder: 3 writes the template's
    // drawing to zListStamp3.dxf. The first list receives one id for each object.
    ASSERT_EQ(VT_BIND(lib(), getOneStampList)(got, first, recordNum, height, pageNum, fetched, 3), 1);
    EXPECT_EQ(recordNum, 20);
    EXPECT_DOUBLE_EQ(height, 7.46);
    EXPECT_EQ(pageNum, 1);
    ASSERT_EQ(fetched.size(), 4u);
    EXPECT_EQ(got.size(), 4u);
    const bool perRow[] = {true, false, false, true};
    for (size_t i = 0; i < fetched.size(); ++i) {
        EXPECT_EQ(fetched[i].objType, objects[i].objType);
        EXPECT_EQ(fetched[i].objData, objects[i].objData) << "stored and returned unchanged";
        EXPECT_EQ(fetched[i].objValueId, objects[i].objValueId);
        EXPECT_EQ(fetched[i].perRow, perRow[i]) << i;
    }
    EXPECT_EQ(readAll(tempFolder() + "zListStamp3.dxf"), readAll(drawing));
    std::string copy = dir.path() + "/copy.dxf";
    EXPECT_EQ(VT_BIND(lib(), ReadDwgListFileFromDB)(copy.c_str(), first), 1);
    EXPECT_EQ(readAll(copy), readAll(drawing));

    // A template without a row: numbers untouched, nothing appended, 0.
    recordNum = -5;
    got.clear();
    fetched.clear();
    EXPECT_EQ(VT_BIND(lib(), getOneStampList)(got, 999, recordNum, height, pageNum, fetched, 4), 0);
    EXPECT_EQ(recordNum, -5);
    EXPECT_TRUE(got.empty() && fetched.empty());

    EXPECT_EQ(VT_BIND(lib(), ModifyDwgListStamp)("丙", 3.333, 9, "changed", second), 1);
    // Template 999 does not exist and the result is still 1, so success does not tell that a row
    // was changed. deleteDrawParamFromDB below behaves alike.
    EXPECT_EQ(VT_BIND(lib(), ModifyDwgListStamp)("x", 1, 1, "", 999), 1);
    EXPECT_EQ(column("SELECT name FROM dwgliststamp WHERE id = " + std::to_string(second)),
              std::vector<std::string>{"丙"});

    EXPECT_EQ(VT_BIND(lib(), deleteDrawParamFromDB)(first), 1);
    EXPECT_EQ(VT_BIND(lib(), deleteDrawParamFromDB)(999), 1);
    // Deleting a template takes its objects along. All four belonged to the first one, so the
    // table is empty although the second template remains.
    EXPECT_TRUE(column("SELECT id FROM dwglistdrawdata").empty());
    EXPECT_EQ(VT_BIND(lib(), GetDwgListAtt)(), 1);
}

TEST_P(DrawingListTemplates, TheAttributeListsAppendToTheCallersArrays) {
    // Entry 42 stays in front of the ids read. Callers that pass lists of unequal length get them
    // back out of step, as here with three ids and two names.
    std::vector<unsigned> ids{42}, rcds;
    std::vector<std::string> names;
    ASSERT_EQ(VT_BIND(lib(), getListAtts)(ids, names, rcds), 1);
    EXPECT_EQ(ids, (std::vector<unsigned>{42, 1, 2}));
    EXPECT_EQ(names, (std::vector<std::string>{"图号", "工程名称"}));
    EXPECT_EQ(rcds, (std::vector<unsigned>{1, 0}));

    std::vector<unsigned> frameIds;
    std::vector<std::string> labels;
    ASSERT_EQ(VT_BIND(lib(), getListAttsFromAttributeTab)(frameIds, labels), 1);
    ASSERT_GE(frameIds.size(), 12u);
    // Title-block attributes carry negative ids held as unsigned: minus 12 wraps to 4294967284.
    // The template test stores the same value as an object's objValueId.
    EXPECT_EQ(frameIds[11], 0u - 12u);
    EXPECT_EQ(labels[11], "图框属性：制图人");
}

ZT_INSTANTIATE_ENGINES(DrawingListTemplates);

class DrawingListContents : public vt::EngineTest {
protected:
    void SetUp() override {
        vt::EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sql("INSERT INTO users (userid, firstname, priority) VALUES (10, ' Li ', 0), (11, 'Wang', 0), (12, 'Zhao', 0)");
        sql("INSERT INTO projects (id, name, prjnumber, organizer, uparea, downarea, charge, nocharge, builderunit) "
            "VALUES (5, 'Tower', ' T-5 ', 12, 1200.5, 300, 250000, 0, ' 甲方 ')");
        // Li is in the design stage twice: his drawings are still listed once.
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (5, 10, 1, 3), (5, 10, 1, 3), (5, 11, 1, 3), "
            "(5, 12, 2, 3)");
        struct D {
            int fid;
            const char* designer;
            const char* number;
            // State and edition are pasted into the statement as they stand, so NULL goes without
            // quotes and a text must bring its own.
            const char* state;    // filestateid
            const char* edition;  // a16
        } drawings[] = {
            {1, "Li", "10", "1", "NULL"},     {2, "Li", "2", "NULL", "'第 2 版'"}, {3, "Wang", "A2", "1", "''"},
            {4, "Wang", "A10", "1", "NULL"}, {5, "Li", "1", "4", "NULL"},      {6, "Li", "3", "1", "NULL"},
            // One number arriving as a, b, c (by fid): listed a, c, b.
            {7, "Wang", "5", "1", "NULL"},   {8, "Wang", "5", "1", "NULL"},   {9, "Wang", "5", "1", "NULL"},
        };
        for (const auto& d : drawings) {
            const std::string f = std::to_string(d.fid);
            sql("INSERT INTO drattributes (fid, pid, a1, a2, a5, a6, a7, a8, a16) VALUES (" + f +
                ", 5, '塔楼 ', 'T-5', '" + d.designer + "', '建施', '" + d.number + " ', '图" + f + "', " + d.edition +
                ")");
            sql("INSERT INTO drfiles (fid, pid, filetype, filestateid) VALUES (" + f + ", 5, 0, " + d.state + ")");
            sql("INSERT INTO drfilehistory (fid, version, dwgsize) VALUES (" + f + ", 0, 'A1-0')");
        }
        // A second version of drawing 6 must not give it a second line.
        sql("INSERT INTO drfilehistory (fid, version, dwgsize) VALUES (6, 1, 'A1-0')");
    }
};

TEST_P(DrawingListContents, LinesAreSortedByDrawingNumberEachDrawingOnce) {
    std::vector<std::string> lines;
    std::vector<unsigned> fids;
    std::string number = "old";
    ASSERT_EQ(VT_BIND(lib(), getDwgList)(5, 3, lines, number, 0, fids), 1);
    // The project number is filled in only when no drawing is listed, as the last case of this
    // test shows; otherwise the old text is cleared.
    EXPECT_EQ(number, "") << "drawings were found";
    EXPECT_EQ(fids, (std::vector<unsigned>{2, 6, 7, 9, 8, 1, 4, 3}))
        << "state 4 left out, 2 before 10, A10 before A2, a b c as a c b";
    ASSERT_EQ(lines.size(), 8u);
    // Project name and number come first, then a1, a6, a8 and a7 parted by @, then the sheet size.
    // The blanks stored around T-5, 塔楼 and the number 2 are gone.
    EXPECT_EQ(lines[0], "Tower&T-5&塔楼@建施@图2@2&A1-0");

    std::vector<std::string> withEdition;
    std::vector<unsigned> fids2;
    ASSERT_EQ(VT_BIND(lib(), getDwgList)(5, 3, withEdition, number, 1, fids2), 1);
    // The same order is needed for the lines below to be matched by index: 0 is drawing 2, 5 is
    // drawing 1 with a NULL edition, and 7 is drawing 3 with an empty one.
    ASSERT_EQ(fids2, fids);
    EXPECT_EQ(withEdition[0], "Tower&T-5&塔楼@建施@图2@2&A1-0&第 2 版");
    EXPECT_EQ(withEdition[5], "Tower&T-5&塔楼@建施@图1@10&A1-0&第 1 版") << "a null edition";
    EXPECT_EQ(withEdition[7], "Tower&T-5&塔楼@建施@图3@A2&A1-0&") << "an empty edition";

    // A role without its attribute: the line statement cannot be made.
    sql("UPDATE attributes SET required = 0 WHERE required = 8");
    lines.clear();
    fids.clear();
    EXPECT_EQ(VT_BIND(lib(), getDwgList)(5, 3, lines, number, 0, fids), 0);
    EXPECT_TRUE(lines.empty());

    // No designers in the speciality: nothing listed, the project's number.
    lines.clear();
    fids.clear();
    // The attribute is still switched off from the step before, yet the call succeeds: without
    // designers it does not get as far as the line statement.
    ASSERT_EQ(VT_BIND(lib(), getDwgList)(5, 9, lines, number, 0, fids), 1);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(number, "T-5");
}

TEST_P(DrawingListContents, TheListsTitleBlockAndProjectValues) {
    std::string s1 = "x", s5 = "x", s3 = "x", s4 = "x", organizer, s2;
    ASSERT_EQ(VT_BIND(lib(), GetNeedName)(5, 3, s1, s5, s3, s4, organizer, s2), 1);
    EXPECT_EQ(s5, "") << "a stage without people gives the empty text";
    EXPECT_EQ(organizer, "Zhao");
    EXPECT_EQ(s2, "Zhao");
    // Li is assigned twice and is named twice here, unlike in the drawing list. The order of the
    // names is not fixed, so each arrangement is accepted.
    EXPECT_TRUE(s1 == "Li,Li,Wang" || s1 == "Wang,Li,Li" || s1 == "Li,Wang,Li") << s1;

    std::string area, fee, client = "kept";
    ASSERT_EQ(VT_BIND(lib(), getPrjAreaAndValues)(5, area, fee), 1);
    // The area is the sum of uparea and downarea, 1200.5 + 300. The fee is given in units of ten
    // thousand, so 250000 reads 25.
    EXPECT_EQ(area, "1500.5");
    EXPECT_EQ(fee, "25");
    ASSERT_EQ(VT_BIND(lib(), getCustomerName)(5, client), 1);
    EXPECT_EQ(client, "甲方");
    client = "kept";
    ASSERT_EQ(VT_BIND(lib(), getCustomerName)(77, client), 1);
    EXPECT_EQ(client, "kept");

    std::string name = "kept";
    EXPECT_EQ(VT_BIND(lib(), GetPrjName)(77, name), 0);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(VT_BIND(lib(), GetPrjName)(5, name), 1);
    EXPECT_EQ(name, "Tower");
    EXPECT_EQ(VT_BIND(lib(), hasShowPrj)(11, 5), 1) << "the shared connection opens again";
    EXPECT_EQ(VT_BIND(lib(), hasShowPrj)(11, 6), 0);

    sql("INSERT INTO projects (id, name, pstatus) VALUES (6, 'Done', 1)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (6, 11, 1, 4), (6, 11, 1, 999), (99, 11, 1, 3)");
    sql("UPDATE specialities SET name = '建筑' WHERE id = 3");
    std::vector<vaultdb::NameIdItem> open, other, specs;
    // pstatus 1 puts project 6 into the second list, once despite two assignments. Project 99 has
    // an assignment but no projects row and appears in neither list.
    ASSERT_EQ(VT_BIND(lib(), getUserPrj)(11, open, other), 1);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].name, "Tower");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].id, 6u);
    ASSERT_EQ(VT_BIND(lib(), GetSpecialName)(5, specs), 1);
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].name, "建筑");
    ASSERT_EQ(VT_BIND(lib(), GetSpecialName)(6, specs), 1);
    // The call appends: one entry from project 5 plus two from project 6. The loop therefore
    // starts at 1, and it looks for id 999 because the order of the two is not fixed.
    ASSERT_EQ(specs.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        if (specs[i].id == 999) {
            EXPECT_EQ(specs[i].name, "") << "a speciality without its row";
        }
    }
}

ZT_INSTANTIATE_ENGINES(DrawingListContents);

// Drawings checked in one after another come out of the list in one
// ascending order of their numbers, whatever order they arrived in.
class CheckedInDrawingList : public vt::CheckinTest {
protected:
    void SetUp() override {
        vt::CheckinTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The list finds drawings through the designers assigned to the speciality. User 1 is
        // assigned here, and listed() writes that user's name, 系统管理员, into each record; without
        // either the lists would be empty.
        exec("insert into assign (pid, userid, wid, specialty) values (1, 1, 1, 3)");
    }
    // The numbers as the list gives them, after checking in the numbers in order.
    std::vector<std::string> listed(const std::vector<std::string>& numbers) {
        // Each case starts from an empty catalog, or drawings of the case before would show up in
        // its list.
        wipeDrawings();
        for (const std::string& number : numbers) {
            vaultdb::CheckinFrameRecord record = frame(number);
            record.attrs.push_back({5, 15, 5, "设计人", "系统管理员"});
            const int fid = fileToDB(record, 2, 0, "2004", nullptr);
            EXPECT_GT(fid, 0) << number;
        }
        std::vector<std::string> lines;
        std::vector<unsigned> fids;
        std::string projectNumber;
        EXPECT_EQ(VT_BIND(lib(), getDwgList)(1, 3, lines, projectNumber, 0, fids), 1);
        std::vector<std::string> out;
        for (const auto& line : lines) {
            // The number stands after the line's third "@", up to its next "&".
            size_t at = 0;
            // The first search starts at 0, later ones just behind the last hit. In
            // Tower&T-5&塔楼@建施@图2@2&A1-0 the third @ stands before 2, and the cut ends at the next
            // &, leaving 2.
            for (int k = 0; k < 3 && at != std::string::npos; ++k) at = line.find('@', k ? at + 1 : 0);
            if (at == std::string::npos) continue;
            out.push_back(line.substr(at + 1, line.find('&', at) - at - 1));
        }
        return out;
    }
};

// The same numbers arrive in different orders and must list alike. Length does not count: S-01
// comes after the longer JS-04. The Chinese prefixes follow pinyin (jian, shi, zong), as GBK byte
// order does; by Unicode code point 总 would come before 施.
TEST_P(CheckedInDrawingList, NumbersOfDifferentLengthsListInOneAscendingOrder) {
    struct Case {
        std::vector<std::string> checkedIn, listed;
    } cases[] = {
        {{"JS-01", "JS-02", "JS-03", "S-01", "JS-04"}, {"JS-01", "JS-02", "JS-03", "JS-04", "S-01"}},
        {{"S-01", "JS-04", "JS-01"}, {"JS-01", "JS-04", "S-01"}},
        {{"建施-01", "施-16", "总-01"}, {"建施-01", "施-16", "总-01"}},
        {{"总-01", "施-16", "建施-01"}, {"建施-01", "施-16", "总-01"}},
        {{"施-16", "建施-02", "总-01", "建施-01"}, {"建施-01", "建施-02", "施-16", "总-01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checkedIn.front());
        EXPECT_EQ(listed(c.checkedIn), c.listed);
    }
}

ZT_INSTANTIATE_ENGINES(CheckedInDrawingList);

}  // namespace
