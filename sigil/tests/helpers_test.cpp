// The interactive helpers inside a headless host: the outline preview, the
// drag of a frame outline, the picks, the dialogs' list rows, the history
// drop-down and the module's log file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

#include "cad/entities/curves.h"
#include "cad/entities/insert.h"
#include "cad/entities/text.h"
#include "frame_fixture.h"
#include "frames.h"
#include "helpers.h"
#include "host.h"
#include "sigil_support.h"
#include "testing/fixtures.h"
#include "typed_values.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"
#include "win/registry.h"

namespace {

using P = cad::Point3d;

// Gives each test its own temp folder, headless host, hand-driven clock and dialog driver. The
// clock is declared after the host and so is destroyed before it, which is why TearDown takes it
// out of the editor first.
class HelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        sigiltest::UseFolders(dir.path());
        auto& ed = host.editor();
        ASSERT_EQ(ed.newDocument(), cad::RTNORM);
        sigiltest::UseUnitPixels(ed);
        ed.setClock(&clock);
        // The outline state belongs to the module, not to the fixture, so it can outlive a test;
        // it is dropped here before the first drawing call.
        sigil::ForgetFrameOutlinePreview();
        // With the flash off, drawing an outline adds no inversions and no pause to a test's
        // counts. The test that needs the flash turns it on itself, and TearDown turns it back on
        // for whatever runs next.
        sigil::SetPreviewFlash(false);
    }
    void TearDown() override {
        sigil::EraseFrameOutlinePreview();
        sigil::SetPreviewFlash(true);
        host.editor().setClock(nullptr);
    }
    zt::TempDir dir{"sigil-helpers"};
    cad::Host host{cad::HostOptions{}};
    cad::ManualClock clock;
    ui::TestDriver driver;
};

TEST_F(HelpersTest, TheOutlinePreviewDrawsOnceAndAFlashLeavesTheScreenAsItWas) {
    auto& ed = host.editor();
    sigil::ShowFrameOutlinePreview(10, 20, 110, 220);
    sigil::ShowFrameOutlinePreview(10, 20, 110, 220);  // the same outline again: nothing
    // Four vectors are the four sides of one rectangle; had the repeated call drawn again there
    // would be eight.
    ASSERT_EQ(ed.screenVectors().size(), 4u);
    for (const auto& v : ed.screenVectors()) {
        EXPECT_EQ(v.color, -1);
        EXPECT_TRUE(v.highlight);
    }
    EXPECT_EQ(ed.inversionCount(), 0);

    sigil::SetPreviewFlash(true);
    sigil::ShowFrameOutlinePreview(0, 0, 50, 50);  // the old one goes, the new one flashes first
    // Inverting the same pixels twice restores them, so four inversions are two on-and-off pairs
    // and no inverted rectangle is left over. The 200 ms pause is booked on the manual clock.
    EXPECT_EQ(ed.inversionCount(), 4);
    EXPECT_TRUE(ed.invertedRects().empty());
    EXPECT_EQ(clock.paused(), std::chrono::milliseconds(200));
    // Still four vectors, so the first outline's sides were removed. The first one ends at (50,
    // 0), the lower right corner of the new rectangle.
    ASSERT_EQ(ed.screenVectors().size(), 4u);
    EXPECT_TRUE(cad::isEqual(ed.screenVectors()[0].to, P{50, 0}));

    sigil::EraseFrameOutlinePreview();
    EXPECT_TRUE(ed.screenVectors().empty());
    EXPECT_FALSE(sigil::FrameOutlineShown());
}

TEST_F(HelpersTest, TheDragEndsOnTheCornerItNamesWhereTheUserClicked) {
    // The click sets the lower left corner of a 200 by 100 outline, and the result is the corner
    // asked for: 1 lower left, 0 upper left, 3 lower right, 2 upper right. For corner 2, (320,
    // 270) becomes (320 + 200, 270 + 100) = (520, 370).
    struct Case {
        int corner;
        P click, result;
    } cases[] = {
        {1, {320, 270}, {320, 270}}, {0, {320, 270}, {320, 370}}, {3, {320, 270}, {520, 270}},
        {2, {320, 270}, {520, 370}},
        {1, {900, -50}, {799, 1}},  // beyond the window's edge the outline stays inside it
    };
    auto& ed = host.editor();
    for (const Case& c : cases) {
        // Two moves before the click make the outline follow the cursor, so the check for leftover
        // inverted rectangles also covers the positions passed on the way.
        ed.input().push(cad::InputItem::motion({300, 250}));
        ed.input().push(cad::InputItem::motion({310, 260}));
        ed.input().pushPoint(c.click);
        double x = 100, y = 100;
        sigil::DragFrameOutline(x, y, 200, 100, c.corner);
        EXPECT_NEAR(x, c.result.x, 1e-9) << c.corner;
        EXPECT_NEAR(y, c.result.y, 1e-9) << c.corner;
        EXPECT_TRUE(ed.invertedRects().empty());
        EXPECT_EQ(ed.statusText(), "");
        // The drag must use up both moves and the click; anything left in the queue would be read
        // by the next case.
        EXPECT_TRUE(ed.input().empty());
    }
    // The cursor outside the window gives the lower-left pixel's point.
    ed.setCursor(P{-40, 900});
    double x = 0, y = 0;
    sigil::CursorWorldPoint(x, y);
    // This is a fixed fallback, not the nearest point inside: a cursor at y 900 comes back as 1.
    // The drag above instead limits each coordinate, turning (900, -50) into (799, 1).
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1);
}

TEST_F(HelpersTest, PicksTakeTextsFramesAndPoints) {
    auto& ed = host.editor();
    auto& db = *ed.database();
    auto text = std::make_unique<cad::Text>();
    text->text = "工程";
    // The pointer is moved into the database, so from here on the entity is reached through the
    // returned raw pointer.
    auto* t = db.appendEntity(std::move(text));
    auto mtext = std::make_unique<cad::MText>();
    mtext->contents = "第二期";
    auto* mt = db.appendEntity(std::move(mtext));
    auto* line = db.appendEntity(std::make_unique<cad::Line>());
    sigiltest::AddFrameBlock(db, "_TOLVA_12_1_1_1", {0, 0}, {10, 10}, {});
    auto* frame = sigiltest::InsertFrame(db, db.modelSpace(), "_TOLVA_12_1_1_1", {0, 0}, {{"Flag", "0"}});
    auto* attribute = db.attributes(*frame)[0];

    // Picked texts are joined with a comma in the order picked. Lines and block attributes are
    // passed over, and a pick with no text at all gives no value.
    struct TextCase {
        std::vector<cad::ObjectId> picked;
        std::optional<std::string> value;
    } texts[] = {
        {{t->id(), mt->id()}, "工程,第二期"},
        {{line->id(), attribute->id()}, std::nullopt},
        {{line->id(), mt->id()}, "第二期"},
    };
    for (const TextCase& c : texts) {
        ed.input().push(cad::InputItem::selection(c.picked));
        ed.input().pushEnter();
        // Starting from "old" shows that a pick without any text clears the value instead of
        // leaving it alone.
        std::optional<std::string> value = "old";
        sigil::PickTextValue(value);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(ed.statusText(), "");
    }

    sigil::ClearFrameList();
    sigil::FrameRecord other, picked;
    // This record points at a text and only fills index 0, so the expected 1 proves that the pick
    // returns the matching record's place in the list and not just success.
    other.blockRefId = t->id();
    picked.blockRefId = frame->id();
    sigil::AppendFrameRecord(other);
    sigil::AppendFrameRecord(picked);
    ed.input().push(cad::InputItem::selection({line->id(), frame->id()}));
    ed.input().pushEnter();
    EXPECT_EQ(sigil::PickFrame(), 1);
    ed.input().push(cad::InputItem::selection({line->id()}));
    ed.input().pushEnter();
    // The two failures stay apart: -1 when nothing picked is a listed frame, -2 when the user
    // cancels.
    EXPECT_EQ(sigil::PickFrame(), -1);
    ed.input().pushCancel();
    EXPECT_EQ(sigil::PickFrame(), -2);
    // The frame list is module state as well, so it is emptied before its records can reach
    // another test.
    sigil::ClearFrameList();

    // Enter without a point must overwrite these 5s with the origin, not keep the caller's values.
    double x = 5, y = 5;
    ed.input().pushEnter();
    sigil::PickInsertionPoint(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0.0, 0.0));
    ed.input().pushPoint({12, 34});
    sigil::PickInsertionPoint(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(12.0, 34.0));
}

class ValueDialog : public ui::Dialog {
public:
    ValueDialog() : Dialog("ValueDialog") {}
    ui::ListCtrl list;
    ui::Edit value;

protected:
    void CreateControls() override {
        list.Create(*this, 1039);
        for (int c = 0; c < 5; ++c) list.InsertColumn(c, "c" + std::to_string(c));
        list.SetExtendedStyle(ui::LVS_EX_CHECKBOXES);
        value.Create(*this, 1001);
    }
};

// The body is queued before DoModal because that call does not return until the dialog ends. A
// failed ASSERT inside the body leaves only the body, so EndDialog still runs and the test goes on
// after this call.
template <class F>
void inDialog(ui::TestDriver& driver, F body) {
    ValueDialog dlg;
    driver.QueueDialog("ValueDialog", [&](ui::Dialog&) {
        body(dlg);
        dlg.EndDialog(ui::IDOK);
    });
    dlg.DoModal();
}

TEST_F(HelpersTest, ListRowsFillTheirSubItemsByTheColumnCount) {
    ui::EnsureApplication();
    inDialog(driver, [](ValueDialog& d) {
        const std::vector<std::string> texts{"t0", "t1", "t2", "t3", "t4"};
        // The extra flag adds t3 and t4 only when three columns are asked for; with two columns
        // the row stops at t1, although its check mark is still set.
        struct Case {
            int columns;
            bool extra;
            std::vector<std::string> cells;
        } cases[] = {
            {3, false, {"t0", "t1", "t2", "", ""}},
            {3, true, {"t0", "t1", "t2", "t3", "t4"}},
            {2, true, {"t0", "t1", "", "", ""}},
        };
        for (const Case& c : cases) {
            d.list.DeleteAllItems();
            // The same flag is passed for two arguments, so each case switches the extra cells and
            // the check mark together.
            const int row = sigil::InsertListRow(d.list, texts, -1, c.columns, 0, c.extra, 77, c.extra);
            std::vector<std::string> cells;
            for (int col = 0; col < 5; ++col) cells.push_back(d.list.GetItemText(row, col));
            EXPECT_EQ(cells, c.cells) << c.columns << c.extra;
            EXPECT_EQ(d.list.GetCheck(row), c.extra);
            EXPECT_EQ(sigil::GetListItemData(d.list, row), 77);
        }
        // The loop leaves a single row, so row 5 does not exist and its data reads as 0.
        EXPECT_EQ(sigil::GetListItemData(d.list, 5), 0);
        sigil::SetListItemText(d.list, 0, 1, "新");
        EXPECT_EQ(d.list.GetItemText(0, 1), "新");
        sigil::SelectListItem(d.list, 0);
        EXPECT_TRUE(d.list.IsItemSelected(0));
    });
}

// The event is sent, not posted: the handler has finished when this returns, so callers can check
// the result on the next line.
void doubleClick(QWidget* w) {
    QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

void key(QWidget* w, int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST_F(HelpersTest, TheDropDownOffersTheHistoryAndAPickedEntryLeadsTheNextSave) {
    ui::EnsureApplication();
    const std::string name = "设计";
    // The empty piece between the two bars is dropped, which leaves the three entries a, b and c.
    win::reg::SetString(win::reg::Hive::CurrentUser, sigil::kTypedValuesKey, name, "a|b||c");
    inDialog(driver, [&](ValueDialog& d) {
        sigil::BeginTypedValues(&name, &d.value);
        sigil::AttachHistoryList(d.value);
        doubleClick(d.value.widget());
        ASSERT_EQ(sigil::HistoryListOwner(), &d.value);
        EXPECT_FALSE(sigil::OpenHistoryList(d.value));  // one list at a time
        QListWidget* list = sigil::HistoryListBox();
        ASSERT_TRUE(list);
        EXPECT_EQ(list->objectName(), "20000");
        ASSERT_EQ(list->count(), 3);
        // Enter without a chosen entry only closes the list.
        list->setCurrentRow(-1);
        key(list, Qt::Key_Return);
        EXPECT_FALSE(sigil::HistoryListOwner());
        EXPECT_EQ(d.value.GetWindowText(), "");

        doubleClick(d.value.widget());
        // The list is fetched again because the earlier one was closed; the old pointer must not
        // be used.
        list = sigil::HistoryListBox();
        ASSERT_TRUE(list);
        list->setCurrentRow(2);
        key(list, Qt::Key_Return);
        EXPECT_FALSE(sigil::HistoryListOwner());
        EXPECT_EQ(d.value.GetWindowText(), "c");
        // The picked entry moves to the front and is not duplicated: a, b, c becomes c, a, b.
        EXPECT_EQ(sigil::TypedValueEntries(), (std::vector<std::string>{"c", "a", "b"}));

        doubleClick(d.value.widget());
        ASSERT_TRUE(sigil::HistoryListBox());
        key(sigil::HistoryListBox(), Qt::Key_Escape);
        EXPECT_FALSE(sigil::HistoryListOwner());

        d.value.SetWindowText("d");
        // The mark and the following call with null pointers belong together: that call ends the
        // session and stores the edit's text ahead of the history, giving d|c|a|b.
        sigil::MarkTypedValueChanged();
        sigil::BeginTypedValues(nullptr, nullptr);
    });
    EXPECT_EQ(win::reg::QueryString(win::reg::Hive::CurrentUser, sigil::kTypedValuesKey, name), "d|c|a|b");

    // A list still open when its dialog goes leaves none open behind it.
    inDialog(driver, [&](ValueDialog& d) {
        sigil::BeginTypedValues(&name, &d.value);
        ASSERT_TRUE(sigil::OpenHistoryList(d.value));
        sigil::BeginTypedValues(nullptr, nullptr);
    });
    EXPECT_FALSE(sigil::HistoryListOwner());
    // The message is built only when the check fails, so front() is never called on an empty list.
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
}

TEST_F(HelpersTest, EachLogLineHasFourFieldsAndIsAppended) {
    const std::string path = sigil::ModuleLogPath();
    ASSERT_FALSE(path.empty());
    // The log lies in the module's folder, shared with the tests running
    // beside this one: only the lines of this process's two names count.
    const std::string me = std::to_string(::getpid());
    // The process id makes the names unique among test processes running at the same time.
    const std::string first = "李四" + me, second = "王五" + me;
    const size_t before = zt::ReadFile(path).size();
    // A false result here goes with a line that was written, since both lines are looked for
    // below.
    EXPECT_FALSE(sigil::WriteModuleLog(first, "创建图框标准图框", "成功"));
    EXPECT_FALSE(sigil::WriteModuleLog(second, "创建图框新图框", "成功"));
    const std::string text = zt::ReadFile(path);
    ASSERT_GE(text.size(), before);
    EXPECT_EQ(text.back(), '\n');  // each line ends with its line end
    std::vector<std::string> lines;
    size_t pos = 0;
    for (size_t nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1) {
        const std::string line = text.substr(pos, nl - pos);
        // The tab is part of the prefix so that the whole first field has to match; without it, id
        // 12 would also accept a line from id 123.
        if (line.rfind(first + "\t", 0) == 0 || line.rfind(second + "\t", 0) == 0) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 2u);
    // Three tabs separate four fields. The caller supplies the first and the last two, and the
    // writer adds the second.
    for (const auto& line : lines) EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
    EXPECT_EQ(lines[0].rfind(first + "\t", 0), 0u);
    EXPECT_EQ(lines[1].substr(lines[1].size() - std::string("\t创建图框新图框\t成功").size()), "\t创建图框新图框\t成功");
    EXPECT_EQ(sigil::InitCommonControlClasses(), 0);
}

}  // namespace
