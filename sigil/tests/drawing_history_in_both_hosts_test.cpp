// One catalog, two hosts, one drawing of two sheets passed between them:
// Tessel frames and checks it in, the stamp module stores a new version,
// Tessel another, the stamp module overwrites the last. Each sheet stays one
// drawing with versions 0 to 2, whichever sheet comes first and whether or
// not the drawing names its source drawing (one stored before Tessel wrote
// the record goes on by its frames' stored ids). A sheet's paper is its own
// at any scale, whichever host stores it. On both engines.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cad/document.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/reactors.h"
#include "adodb/adodb.h"
#include "both_hosts_road.h"
#include "checkin_dialog.h"
#include "frame_request_dialog.h"
#include "frame_cut.h"
#include "framekit/source_record.h"
#include "host.h"
#include "sigil_support.h"
#include "template_list.h"
#include "title_block_road.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace {

using namespace sigiltest;

constexpr int kTesselA1 = 1033, kTesselA3 = 1035;
constexpr int kTesselNew = 1047, kTesselVersion = 1048, kTesselOverwrite = 1049;

class DrawingHistoryInBothHosts : public BothHostsRoad {
protected:
    // The template and the project's set, the stamp module staying loaded
    // on the drawing, which is saved.
    void prepareTemplate() {
        projectTemplate();
        if (HasFatalFailure()) return;
        ASSERT_EQ(host.editor().save(), cad::RTNORM);
        // The designer's next session: the module lists the templates afresh.
        sigil::ModuleTemplateList().clear();
    }

    // The stamp module's FSTAMP on the drawing as it now lies on disk, every
    // frame chosen, the mode pressed (none: as the dialog offers it); its
    // messages answered OK unless the caller watches them.
    std::vector<std::string> sigilCheckIn(int modeButton, bool answered = true) {
        host.editor().makeCurrent();
        LogIn(kRoadDesigner);
        SetSpecialty("3");
        EXPECT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
        driver.ClearMessages();
        // The project's name, which no text of Tessel's title block shows,
        // is the one chosen in the dialog.
        driver.OnDialog("CCheckinDiffDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
        driver.QueueDialog("CCheckinDlg", [modeButton](ui::Dialog& d) {
            d.PressButton(sigil::IDC_CI_ALL);
            if (modeButton) d.PressButton(modeButton);
            d.PressButton(ui::IDOK);
        });
        if (answered) driver.Answers({ui::IDOK, ui::IDOK});
        EXPECT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM) << host.editor().history();
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        return driver.MessageTexts();
    }

    // Whether the host said it stored one frame.
    static bool storedOne(const std::vector<std::string>& messages) {
        return std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
            return m == "入库图框数：1" || m.rfind("1 图框入库", 0) == 0;
        });
    }

    static bool says(const std::vector<std::string>& messages, const std::string& part) {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.find(part) != std::string::npos; });
    }

    // The check-in of the drawing at path by the host, the mode pressed, a
    // question whether to overwrite answered No and every other message OK;
    // the messages shown.
    std::vector<std::string> checkInAt(bool stampModule, std::string path, int modeButton) {
        const std::string own = std::exchange(drawing, std::move(path));
        driver.ClearAnswers();
        driver.OnMessage([this](const ui::MessageRecord& m) {
            driver.ClearAnswers();
            driver.Answer(m.text.find("是否覆盖该版本") != std::string::npos ? ui::IDNO : ui::IDOK);
        });
        const std::vector<std::string> said = stampModule ? sigilCheckIn(modeButton, false) : tesselCheckIn(modeButton);
        driver.OnMessage(nullptr);
        driver.ClearAnswers();
        drawing = own;
        return said;
    }

    // The stamp module's STAMP on the drawing as it now lies on disk: a
    // lying A1 sheet at 1 : 100 at the point with the road's name and the
    // number; the drawing saved.
    void sigilFrame(cad::Point3d at, const std::string& number) {
        auto& ed = host.editor();
        ed.makeCurrent();
        LogIn(kRoadDesigner);
        SetSpecialty("3");
        ASSERT_EQ(ed.openDocument(drawing), cad::RTNORM);
        driver.QueueDialog("CFrameRequestDlg", [number](ui::Dialog& d) {
            d.PressButton(sigil::IDC_SIZE_A0 + 1);
            auto& list = *d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES);
            for (const auto& [attribute, value] : {std::pair<std::string, std::string>{"图名", kRoadName},
                                                   std::pair<std::string, std::string>{"图号", number}}) {
                list.UserClick(RowNamed(list, attribute));
                d.Item<ui::ComboBox>(sigil::IDC_VALUE)->UserType(value);
            }
            d.PressButton(ui::IDOK);
        });
        ed.input().pushPoint(at);
        ASSERT_EQ(ed.runCommand("STAMP"), cad::RTNORM) << ed.history();
        ASSERT_EQ(ed.save(), cad::RTNORM);
    }

    // The template, and Tessel's sheet JS-01 checked in as a new drawing:
    // its id; 0 when the road did not get there.
    int tesselStoresASheet() {
        prepareTemplate();
        if (HasFatalFailure()) return 0;
        tesselFrame(kTesselA1, {0, 0, 0}, 100, "JS-01");
        if (HasFatalFailure()) return 0;
        EXPECT_TRUE(says(tesselCheckIn(kTesselNew), "入库图框数：1"));
        const auto fids = column("SELECT fid FROM drfiles WHERE pid = 10");
        return fids.size() == 1 ? std::stoi(fids[0]) : 0;
    }

    // How a second workstation came by its older drawing.
    enum class Copy { Saved, Fetched, NamingNoVersion };

    // The drawing as version stood, at path: the designer's drawing as it
    // was saved then, or that version fetched, or a drawing saved before
    // drawings named their version.
    void keepOlder(Copy copy, int fid, int version, const std::string& path) {
        if (copy == Copy::Fetched) {
            const auto stored = versionFile(fid, version);
            ASSERT_TRUE(stored);
            zt::WriteFile(path, *stored);
        } else {
            std::filesystem::copy_file(drawing, path, std::filesystem::copy_options::overwrite_existing);
        }
        auto db = cad::readDxfFile(path);
        EXPECT_EQ(framekit::ReadFrameVersion(*db, fid), version) << "the drawing names its version";
        if (copy != Copy::NamingNoVersion) return;
        framekit::WriteFrameVersions(*db, {});
        cad::writeDxfFile(*db, path);
    }

    // The older drawing's overwrite by the host: refused with who stored the
    // newer version and when (asked about, for a drawing naming no version,
    // and declined), nothing stored, the newest version's drawing kept.
    void expectRefused(bool stampModule, Copy copy, const std::string& older, int fid, int newest) {
        const auto kept = versionFile(fid, newest);
        ASSERT_TRUE(kept);
        const std::vector<std::string> said =
            checkInAt(stampModule, older, stampModule ? sigil::IDC_CI_OVERWRITE : kTesselOverwrite);
        const std::string newer = "第 " + std::to_string(newest) + " 版（李四 于 ";
        EXPECT_TRUE(says(said, copy == Copy::NamingNoVersion ? "数据库中的最新版本为" + newer
                                                             : "该图档已有更新的版本：" + newer))
            << ::testing::PrintToString(said);
        EXPECT_FALSE(storedOne(said)) << ::testing::PrintToString(said);
        EXPECT_EQ(versionsOf(std::to_string(fid)).size(), static_cast<size_t>(newest + 1));
        EXPECT_EQ(versionFile(fid, newest), kept)
            << "the newer version's drawing is kept";
    }

    // Tessel stores the sheet; each host in turn stores a new version from
    // the designer's drawing while the other host's workstation keeps the
    // drawing as the version before stood, and that workstation's overwrite
    // is refused. From the designer's drawing, which names the newest, each
    // host's overwrite still rewrites it.
    void overwritesFromOlderDrawings(Copy copy) {
        const int fid = tesselStoresASheet();
        ASSERT_GT(fid, 0);
        const std::vector<std::string> fids{std::to_string(fid)};
        for (const bool stampModuleStores : {true, false}) {
            SCOPED_TRACE(stampModuleStores ? "after the stamp module's version" : "after Tessel's version");
            const int before = std::stoi(versionsOf(fids[0]).back());
            const std::string older = dir.file("older" + std::to_string(before) + ".dxf");
            keepOlder(copy, fid, before, older);
            if (HasFatalFailure()) return;
            const auto stored = checkInAt(stampModuleStores, drawing,
                                          stampModuleStores ? sigil::IDC_CI_VERSION : kTesselVersion);
            EXPECT_TRUE(storedOne(stored)) << ::testing::PrintToString(stored);
            ASSERT_EQ(std::stoi(versionsOf(fids[0]).back()), before + 1);
            expectRefused(!stampModuleStores, copy, older, fid, before + 1);
        }
        for (const bool stampModule : {true, false}) {
            SCOPED_TRACE(stampModule ? "the stamp module rewrites" : "Tessel rewrites");
            const auto newest = versionFile(fid, 2);
            const auto said = checkInAt(stampModule, drawing, stampModule ? sigil::IDC_CI_OVERWRITE : kTesselOverwrite);
            EXPECT_TRUE(storedOne(said)) << ::testing::PrintToString(said);
            EXPECT_EQ(versionsOf(fids[0]), (std::vector<std::string>{"0", "1", "2"}));
            EXPECT_NE(versionFile(fid, 2), newest)
                << "the newest version rewritten";
        }
    }

    // A stored sheet whose source drawing's record is gone: the stamp
    // module's new version makes it, once the repeated number is let stand,
    // a second drawing of that number.
    void secondDrawingOfAGoneSource() {
        ASSERT_GT(tesselStoresASheet(), 0);
        sql("DELETE FROM drsrcfiles");
        driver.ClearAnswers();
        driver.OnMessage([this](const ui::MessageRecord& m) {
            driver.Answer(m.text.rfind("该项目中已经存在图号", 0) == 0 ? ui::IDYES : ui::IDOK);
        });
        const std::vector<std::string> said = sigilCheckIn(sigil::IDC_CI_VERSION, false);
        driver.OnMessage(nullptr);
        EXPECT_TRUE(says(said, "该项目中已经存在图号")) << ::testing::PrintToString(said);
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), "1 图框入库");
    }

    std::vector<std::string> versionsOf(const std::string& fid) {
        return column("SELECT version FROM drfilehistory WHERE fid = ? ORDER BY version", {std::stoi(fid)});
    }

    // The drawing stored as that version of drawing fid.
    static std::optional<std::string> versionFile(int fid, int version) {
        return OneBlob("SELECT fblob FROM drfilehistory WHERE fid = ? AND version = ?", {fid, version});
    }

    // The source drawing a stored file names, -1 without the record.
    static int motherOf(const std::optional<std::string>& file) {
        if (!file) return -2;
        try {
            return framekit::ReadMotherId(*cad::readDxf(*file));
        } catch (const std::exception&) {
            return -3;
        }
    }

    // Takes the record out of the saved drawing, as Tessel saved it before it wrote one.
    void forgetSource() {
        auto db = cad::readDxfFile(drawing);
        ASSERT_GT(framekit::ReadMotherId(*db), 0);
        framekit::RemoveMotherId(*db);
        cad::writeDxfFile(*db, drawing);
        ASSERT_EQ(framekit::ReadMotherId(*cad::readDxfFile(drawing)), -1);
    }

    // The whole walk: two lying A1 sheets, the upper one placed first when told.
    void walk(bool upperFirst, bool withoutSourceRecord) {
        prepareTemplate();
        if (HasFatalFailure()) return;
        const cad::Point3d lower{0, 0, 0}, upper{0, 70000, 0};
        tesselFrame(kTesselA1, upperFirst ? upper : lower, 100, upperFirst ? "JS-02" : "JS-01");
        tesselFrame(kTesselA1, upperFirst ? lower : upper, 100, upperFirst ? "JS-01" : "JS-02");
        if (HasFatalFailure()) return;

        EXPECT_TRUE(says(tesselCheckIn(kTesselNew), "入库图框数：2"));
        const auto fids = column("SELECT fid FROM drfiles WHERE pid = 10 ORDER BY fid");
        ASSERT_EQ(fids.size(), 2u);
        const auto sources = column("SELECT id FROM drsrcfiles");
        ASSERT_EQ(sources.size(), 1u);
        const int source = std::stoi(sources[0]);
        // What Tessel stored and saved names the source drawing.
        EXPECT_EQ(framekit::ReadMotherId(*cad::readDxfFile(drawing)), source);
        for (const std::string& fid : fids)
            EXPECT_EQ(motherOf(versionFile(std::stoi(fid), 0)), source) << fid;
        EXPECT_EQ(motherOf(OneBlob("SELECT srcfblob FROM drsrcfiles WHERE id = ?", {source})), source);
        if (withoutSourceRecord) forgetSource();
        if (HasFatalFailure()) return;

        // The stamp module's new version: what its summary says is what it stores.
        const std::vector<std::string> said = sigilCheckIn(sigil::IDC_CI_VERSION);
        EXPECT_TRUE(says(said, "2、新版本图：2")) << (said.empty() ? "" : said.front());
        EXPECT_FALSE(says(said, "该项目中已经存在图号"));
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), "2 图框入库");
        for (const std::string& fid : fids) EXPECT_EQ(versionsOf(fid), (std::vector<std::string>{"0", "1"})) << fid;

        EXPECT_TRUE(says(tesselCheckIn(kTesselVersion), "入库图框数：2"));
        for (const std::string& fid : fids)
            EXPECT_EQ(versionsOf(fid), (std::vector<std::string>{"0", "1", "2"})) << fid;

        const std::vector<std::string> last = sigilCheckIn(sigil::IDC_CI_OVERWRITE);
        ASSERT_FALSE(last.empty());
        EXPECT_EQ(last.back(), "2 图框入库");

        EXPECT_EQ(column("SELECT fid FROM drfiles WHERE pid = 10 ORDER BY fid"), fids) << "no second drawing";
        for (const std::string& fid : fids)
            EXPECT_EQ(versionsOf(fid), (std::vector<std::string>{"0", "1", "2"})) << fid;
        const std::string number = row("SELECT id FROM attributes WHERE required = 7", 1).at(0);
        EXPECT_EQ(column("SELECT a" + number + " FROM drattributes WHERE fid IN (SELECT fid FROM drfiles WHERE pid = 10) "
                         "ORDER BY a" + number),
                  (std::vector<std::string>{"JS-01", "JS-02"}));
        EXPECT_EQ(count("drsrcfiles"), 1) << "one source drawing for the one drawing";
        EXPECT_EQ(column("SELECT DISTINCT srcfid FROM drfiles WHERE pid = 10"), std::vector<std::string>{sources[0]});
    }
};

TEST_P(DrawingHistoryInBothHosts, EachSheetKeepsOneHistoryThroughBothHosts) { walk(false, false); }

TEST_P(DrawingHistoryInBothHosts, EachSheetKeepsOneHistoryWhicheverSheetComesFirst) { walk(true, false); }

TEST_P(DrawingHistoryInBothHosts, ADrawingThatNamesNoSourceGoesOnByItsFramesStoredIds) { walk(false, true); }

// A stamp module's A2 sheet standing at 1 : 50 and a Tessel A3 sheet at
// 1 : 50: Tessel checks both in as new drawings, the stamp module stores new
// versions; each version row holds the sheet's own paper, and Tessel's bar
// code the sheet's class.
TEST_P(DrawingHistoryInBothHosts, ASheetsPaperIsItsOwnAtAnyScaleFromEitherHost) {
    prepareTemplate();
    if (HasFatalFailure()) return;
    host.editor().makeCurrent();
    LogIn(kRoadDesigner);
    SetSpecialty("3");
    driver.QueueDialog("CFrameRequestDlg", [](ui::Dialog& d) {
        d.PressButton(sigil::IDC_SIZE_A0 + 2);
        d.PressButton(sigil::IDC_UPRIGHT);
        d.Item<ui::ComboBox>(sigil::IDC_SCALE_RIGHT)->UserType("50");
        auto& list = *d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES);
        for (const auto& [attribute, value] : {std::pair<std::string, std::string>{"图名", kRoadName},
                                               std::pair<std::string, std::string>{"图号", "JS-21"}}) {
            list.UserClick(RowNamed(list, attribute));
            d.Item<ui::ComboBox>(sigil::IDC_VALUE)->UserType(value);
        }
        d.PressButton(ui::IDOK);
    });
    host.editor().input().pushPoint({0, 0, 0});
    ASSERT_EQ(host.editor().runCommand("STAMP"), cad::RTNORM) << host.editor().history();
    ASSERT_EQ(host.editor().save(), cad::RTNORM);
    std::string sigilFrame;
    for (cad::Handle h : host.editor().database()->modelSpace()->entities)
        if (auto* r = host.editor().database()->get<cad::BlockReference>(h); r && r->name.rfind("_TOLVA_", 0) == 0)
            sigilFrame = r->name;
    EXPECT_EQ(sigilFrame.substr(sigilFrame.size() - 12), "_29700_21000") << "the sheet's sides at 1 : 50";
    tesselFrame(kTesselA3, {100000, 0, 0}, 50, "JS-31");
    if (HasFatalFailure()) return;

    EXPECT_TRUE(says(tesselCheckIn(kTesselNew), "入库图框数：2"));
    const std::string number = row("SELECT id FROM attributes WHERE required = 7", 1).at(0);
    const std::string code = row("SELECT id FROM attributes WHERE required = 90", 1).at(0);
    const auto sizes = [&](int version) {
        return column("SELECT a.a" + number + " || ' ' || h.dwgsize FROM drfilehistory h JOIN drattributes a ON "
                      "a.fid = h.fid WHERE h.version = ? ORDER BY a.a" + number,
                      {version});
    };
    EXPECT_EQ(sizes(0), (std::vector<std::string>{"JS-21 A2-0", "JS-31 A3-0"}));
    // The bar code names the sheet's class: "020" for A0 to A2, "010" for A3 and A4.
    const auto barCodes = column("SELECT substr(a" + code + ", 1, 3) FROM drattributes ORDER BY a" + number);
    EXPECT_EQ(barCodes, (std::vector<std::string>{"020", "010"}));

    const std::vector<std::string> said = sigilCheckIn(sigil::IDC_CI_VERSION);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "2 图框入库");
    EXPECT_EQ(sizes(1), (std::vector<std::string>{"JS-21 A2-0", "JS-31 A3-0"}));
}

// An overwrite rewrites only the version its drawing came from, and only
// while that is the newest, whichever host stored the newer one.
TEST_P(DrawingHistoryInBothHosts, AnOverwriteFromTheDrawingSavedBeforeTheOtherHostsVersionIsRefused) {
    overwritesFromOlderDrawings(Copy::Saved);
}

TEST_P(DrawingHistoryInBothHosts, AnOverwriteOfAFetchedVersionOlderThanTheNewestIsRefused) {
    overwritesFromOlderDrawings(Copy::Fetched);
}

TEST_P(DrawingHistoryInBothHosts, AnOverwriteFromADrawingNamingNoVersionAsksFirst) {
    overwritesFromOlderDrawings(Copy::NamingNoVersion);
}

// A new drawing is as secret, with the same rights rows, whichever host
// checks it in.
TEST_P(DrawingHistoryInBothHosts, ANewDrawingHasTheSameRightsFromEitherHost) {
    ASSERT_GT(tesselStoresASheet(), 0);
    sigilFrame({100000, 0, 0}, "JS-02");
    if (HasFatalFailure()) return;
    const std::vector<std::string> said = checkInAt(true, drawing, 0);
    EXPECT_TRUE(says(said, "2 图框入库")) << ::testing::PrintToString(said);
    const auto fids = column("SELECT fid FROM drfiles WHERE pid = 10 ORDER BY fid");
    ASSERT_EQ(fids.size(), 2u);
    const auto rightsOf = [&](const std::string& fid) {
        return column("SELECT userid || ' ' || flag FROM security WHERE fid = ? ORDER BY userid", {std::stoi(fid)});
    };
    const auto securityOf = [&](const std::string& fid) {
        return column("SELECT DISTINCT security FROM drfilehistory WHERE fid = ?", {std::stoi(fid)});
    };
    EXPECT_EQ(securityOf(fids[0]), std::vector<std::string>{"1"});
    EXPECT_EQ(securityOf(fids[1]), std::vector<std::string>{"1"});
    EXPECT_FALSE(rightsOf(fids[0]).empty());
    EXPECT_EQ(rightsOf(fids[0]), rightsOf(fids[1]));
}

// The second drawing of a sheet whose source record is gone has a bar code of its own.
TEST_P(DrawingHistoryInBothHosts, ASheetMadeASecondDrawingHasABarCodeOfItsOwn) {
    secondDrawingOfAGoneSource();
    if (HasFatalFailure()) return;
    const std::string number = row("SELECT id FROM attributes WHERE required = 7", 1).at(0);
    const std::string code = row("SELECT id FROM attributes WHERE required = 90", 1).at(0);
    const auto codes = column("SELECT a" + code + " FROM drattributes WHERE a" + number + " = 'JS-01' ORDER BY fid");
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_FALSE(codes[1].empty());
    EXPECT_NE(codes[1], codes[0]);
}

// The source id the first drawing still names is never given to the
// second drawing's new source row.
TEST_P(DrawingHistoryInBothHosts, ASheetMadeASecondDrawingNamesASourceOfItsOwn) {
    secondDrawingOfAGoneSource();
    if (HasFatalFailure()) return;
    const auto sources = column("SELECT srcfid FROM drfiles WHERE pid = 10 ORDER BY fid");
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_NE(sources[0], sources[1]);
    EXPECT_EQ(column("SELECT id FROM drsrcfiles ORDER BY id"), std::vector<std::string>{sources[1]});
}

// Runs what once, as the host's drawing begins its save: the check-in's
// last step before it writes the catalog.
struct AtHostSave : cad::EditorReactor {
    std::function<void()> what;
    void beginSave(cad::Database*, const std::string&) override {
        if (auto w = std::exchange(what, nullptr)) w();
    }
};

// Tessel's new version prepared, and before it stores the stamp module's new
// version of the same sheets goes in at the other workstation: both are
// kept, one after the other, each with the file its host cut; the designer
// then overwrites through Tessel as before.
TEST_P(DrawingHistoryInBothHosts, TwoHostsNewVersionsOfOneDrawingAtOnceAreBothKept) {
    prepareTemplate();
    if (HasFatalFailure()) return;
    tesselFrame(kTesselA1, {0, 0, 0}, 100, "JS-01");
    tesselFrame(kTesselA1, {0, 70000, 0}, 100, "JS-02");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(says(tesselCheckIn(kTesselNew), "入库图框数：2"));
    const auto fids = column("SELECT fid FROM drfiles WHERE pid = 10 ORDER BY fid");
    ASSERT_EQ(fids.size(), 2u);

    std::vector<std::string> sigilSaid;
    AtHostSave atSave;
    atSave.what = [&] {
        sigilSaid = sigilCheckIn(sigil::IDC_CI_VERSION);
        ted().makeCurrent();
    };
    ted().addReactor(&atSave);
    const std::vector<std::string> tesselSaid = tesselCheckIn(kTesselVersion);
    ted().removeReactor(&atSave);
    ASSERT_FALSE(sigilSaid.empty());
    EXPECT_EQ(sigilSaid.back(), "2 图框入库");
    EXPECT_TRUE(says(tesselSaid, "入库图框数：2")) << (tesselSaid.empty() ? "" : tesselSaid.back());
    for (const std::string& fid : fids) {
        SCOPED_TRACE(fid);
        EXPECT_EQ(versionsOf(fid), (std::vector<std::string>{"0", "1", "2"}));
        // The stamp module's version holds the file it cut for it; Tessel's follows with its own.
        const auto theirs = versionFile(std::stoi(fid), 1);
        const auto ours = versionFile(std::stoi(fid), 2);
        ASSERT_TRUE(theirs && ours);
        EXPECT_EQ(*theirs, zt::ReadFile(sigil::FrameFilePath(std::stoi(fid), 1)));
        EXPECT_NE(*ours, *theirs);
        EXPECT_EQ(column("SELECT lastversion FROM drfiles WHERE fid = ?", {std::stoi(fid)}),
                  std::vector<std::string>{"2"});
    }
    // After the race the designer still holds every right: Tessel's overwrite of both is allowed.
    const std::vector<std::string> overwrite = tesselCheckIn(1049);
    EXPECT_TRUE(says(overwrite, "入库图框数：2")) << (overwrite.empty() ? "" : overwrite.back());
    for (const std::string& fid : fids) EXPECT_EQ(versionsOf(fid), (std::vector<std::string>{"0", "1", "2"})) << fid;
}

// An overwrite prepared, and before it stores the other host's new version
// goes in at another workstation: the overwrite is refused under the
// drawing's lock with who stored the newer version, which is kept. Tessel's
// overwrite first, then the stamp module's from the drawing naming that version.
TEST_P(DrawingHistoryInBothHosts, AVersionStoredWhileAnOverwriteIsPreparedIsKeptAndTheOverwriteSaysWhy) {
    const int fid = tesselStoresASheet();
    ASSERT_GT(fid, 0);
    const std::vector<std::string> fids{std::to_string(fid)};
    for (const bool stampModuleOverwrites : {false, true}) {
        SCOPED_TRACE(stampModuleOverwrites ? "the stamp module's overwrite" : "Tessel's overwrite");
        const int newer = std::stoi(versionsOf(fids[0]).back()) + 1;
        // The other host's new version, from a drawing of its own.
        const std::string other = dir.file("other" + std::to_string(newer) + ".dxf");
        std::filesystem::copy_file(drawing, other);
        std::vector<std::string> otherSaid;
        // Answered as the overwrite's run answers; its messages are its own.
        const auto storeOther = [&] {
            const std::string own = std::exchange(drawing, other);
            otherSaid = stampModuleOverwrites ? tesselCheckIn(kTesselVersion) : sigilCheckIn(sigil::IDC_CI_VERSION, false);
            drawing = own;
            driver.ClearMessages();
            (stampModuleOverwrites ? host.editor() : ted()).makeCurrent();
        };
        AtHostSave atSave;
        atSave.what = storeOther;
        cad::Editor& overwriting = stampModuleOverwrites ? host.editor() : ted();
        overwriting.addReactor(&atSave);
        const std::vector<std::string> said =
            checkInAt(stampModuleOverwrites, drawing, stampModuleOverwrites ? sigil::IDC_CI_OVERWRITE : kTesselOverwrite);
        overwriting.removeReactor(&atSave);
        EXPECT_TRUE(storedOne(otherSaid)) << ::testing::PrintToString(otherSaid);
        ASSERT_EQ(versionsOf(fids[0]).size(), static_cast<size_t>(newer + 1));
        EXPECT_TRUE(says(said, "该图档已有更新的版本：第 " + std::to_string(newer) + " 版（李四 于 "))
            << ::testing::PrintToString(said);
        EXPECT_FALSE(storedOne(said)) << ::testing::PrintToString(said);
        const auto kept = versionFile(fid, newer);
        ASSERT_TRUE(kept);
        // The stamp module's version holds the file it cut for it.
        if (!stampModuleOverwrites) {
            EXPECT_EQ(*kept, zt::ReadFile(sigil::FrameFilePath(fid, newer)));
        }
        // The designer's drawing now follows the other workstation's.
        std::filesystem::copy_file(other, drawing, std::filesystem::copy_options::overwrite_existing);
    }
}

// Four workstations at once, two with each host, each with a drawing of
// the one stored sheet marked by its own text: every new version a
// workstation reports stored is a version of its own, holding its mark.
TEST_P(DrawingHistoryInBothHosts, WorkstationsOfBothHostsAtOnceEachStoreAVersionOfTheirOwn) {
    prepareTemplate();
    if (HasFatalFailure()) return;
    tesselFrame(kTesselA1, {0, 0, 0}, 100, "JS-01");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(says(tesselCheckIn(kTesselNew), "入库图框数：1"));
    const auto fids = column("SELECT fid FROM drfiles WHERE pid = 10");
    ASSERT_EQ(fids.size(), 1u);
    const int fid = std::stoi(fids[0]);
    constexpr int kWorkstations = 4;
    const auto mark = [](int k) { return "MARK-" + std::to_string(k) + "-END"; };
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    adodb::DrainPool();  // no session is shared with a workstation
    std::vector<pid_t> children;
    for (int k = 0; k < kWorkstations; ++k) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A drawing and a temporary folder of its own.
            const std::string temp = dir.file("w" + std::to_string(k) + "-temp");
            std::filesystem::create_directories(temp);
            setenv("ZUNRO_TEMP_DIR", temp.c_str(), 1);
            auto db = cad::readDxfFile(drawing);
            AddRoadText(*db, mark(k), 20000, 30000, 500);
            drawing = dir.file("w" + std::to_string(k) + ".dxf");
            cad::writeDxfFile(*db, drawing);
            char c = 'r';
            if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(3);
            driver.ClearAnswers();
            const bool stamp = k % 2 == 0;
            const std::vector<std::string> said =
                stamp ? sigilCheckIn(sigil::IDC_CI_VERSION) : tesselCheckIn(kTesselVersion);
            _exit(says(said, stamp ? "1 图框入库" : "入库图框数：1") ? 0 : 1);
        }
        children.push_back(child);
    }
    char c = 0;
    for (int k = 0; k < kWorkstations; ++k) ASSERT_EQ(read(ready[0], &c, 1), 1) << "a workstation never got ready";
    for (int k = 0; k < kWorkstations; ++k) ASSERT_EQ(write(go[1], "g", 1), 1);
    std::vector<int> stored;
    for (int k = 0; k < kWorkstations; ++k) {
        int status = 0;
        ASSERT_EQ(waitpid(children[static_cast<size_t>(k)], &status, 0), children[static_cast<size_t>(k)]);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << k << ": " << status;
        if (WEXITSTATUS(status) == 0) stored.push_back(k);
    }
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
    EXPECT_FALSE(stored.empty()) << "no workstation stored";
    // Version 0 and one version per reported store, each holding one mark: its workstation's.
    const auto versions = column("SELECT version FROM drfilehistory WHERE fid = ? ORDER BY version", {fid});
    ASSERT_EQ(versions.size(), stored.size() + 1);
    std::vector<int> marked;
    for (size_t v = 1; v < versions.size(); ++v) {
        const auto blob = versionFile(fid, std::stoi(versions[v]));
        ASSERT_TRUE(blob) << versions[v];
        std::vector<int> in;
        for (int k = 0; k < kWorkstations; ++k)
            if (blob->find(mark(k)) != std::string::npos) in.push_back(k);
        ASSERT_EQ(in.size(), 1u) << "version " << versions[v];
        marked.push_back(in[0]);
    }
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, stored);
}

ZT_INSTANTIATE_ENGINES(DrawingHistoryInBothHosts);

}  // namespace
