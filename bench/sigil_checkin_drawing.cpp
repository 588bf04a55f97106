/*
 * Builds the data for timing a check-in and runs it. The constructor fills the catalog, the
 * registry and the module's state so that they agree on one user, project and template, then draws
 * the frames and keeps their handles in refs. choose turns the leading handles into records of the
 * module's frame list, and checkIn works on that list, so choose has to run first. choose resolves
 * the handles in the database open at that moment, which lets saveAndReopen come between building
 * and choosing.
 */
#include "sigil_checkin_drawing.h"

#include <memory>
#include <string>

#include "cad/entities/curves.h"
#include "cad/entities/polylines.h"
#include "checkin.h"
#include "dbops/settings/registry.h"
#include "frames.h"
#include "module.h"
#include "sheetguard_binding.h"
#include "testing/frame_drawings.h"
#include "template_list.h"
#include "win/registry.h"

namespace benchsigil {

CheckinDrawing::CheckinDrawing(int frames, const std::function<void(zt::SystemCatalog&)>& beforeIsolate) {
    // The default argument is an empty std::function, and calling one throws.
    if (beforeIsolate) beforeIsolate(catalog);
    catalog.isolate();
    catalog.execRaw(
        "INSERT INTO users (userid, firstname, loginname, specialty, priority) VALUES (501, 'zs', 'zs', 3, 0);"
        "INSERT INTO projects (id, name, pstatus) VALUES (40, 'p', 0);"
        "INSERT INTO assign (pid, userid, wid, specialty) VALUES (40, 501, 1, 3);"
        "INSERT INTO stemplates (sid, sname, tag, sfid, pid) VALUES (1, 't', 0, 5, 40)");
    // The same user id and specialty as in the rows above, 501 and 3; a change there has to be
    // made here too.
    win::reg::SetString(win::reg::Hive::LocalMachine, dbops::kUidKey, "", "501");
    win::reg::SetString(win::reg::Hive::LocalMachine, dbops::kSpecialtyKey, "", "3");
    sigil::State().modulePath = zt::BinDir() + "Sigil2000.so";
    sigil::State().fileNamePos = zt::BinDir().size();
    sigil::LoadSheetguard();
    sigil::StampTemplateEntry e;
    e.templateId = 1;
    // The ids pair with the tags A1, A5, A6 and A8 that each frame gets below.
    const std::pair<int, const char*> attrs[] = {{1, "n1"}, {5, "n5"}, {6, "n6"}, {8, "n8"}};
    for (auto [id, name] : attrs) sigil::AddTemplateAttr(e, name, id, "", "", "", std::to_string(id));
    sigil::ModuleTemplateList().push_back(std::move(e));

    cad::Editor& ed = host.editor();
    ed.newDocument();
    cad::Database& db = *ed.database();
    const std::string name = "_TOLVA_1_1_40000_30000";
    auto* block = db.addBlock(name);
    auto border = std::make_unique<cad::LwPolyline>();
    border->points = {{0, 0}, {0, 300}, {400, 300}, {400, 0}};
    border->setClosed(true);
    db.appendEntity(block, std::move(border));
    for (int f = 0; f < frames; ++f) {
        // The border is 400 wide, so a step of 1000 leaves a gap of 600: frame 2 spans x 2000 to
        // 2400.
        const double x0 = f * 1000.0;
        auto ref = std::make_unique<cad::BlockReference>();
        ref->name = name;
        ref->position = {x0, 0, 0};
        auto* frame = static_cast<cad::BlockReference*>(db.appendEntity(std::move(ref)));
        // As the frames of a drawing have them: the module's own attributes
        // hidden (as it adds them), the title block's values inside the frame.
        // One at the origin would stretch its frame's box over every frame
        // before it.
        struct Tag {
            const char* tag;
            std::string text;
            bool modules;
        };
        const Tag tags[] = {{"Flag", "0", true}, {"File", "0", true},  {"Desc", "", true},
                            {"Box", "", true},   {"A1", "p", false},   {"A5", "zs", false},
                            {"A6", "t", false},  {"A8", "frame " + std::to_string(f), false}};
        // Only the visible tags advance the row, so the four of them sit at y 20, 30, 40 and 50,
        // inside the border.
        double row = 20;
        for (const Tag& t : tags) {
            auto a = std::make_unique<cad::Attribute>();
            a->tag = t.tag;
            a->text = t.text;
            if (t.modules) {
                a->attFlags = 1;
            } else {
                a->position = {x0 + 300, row, 0};
                row += 10;
            }
            db.appendAttribute(frame, std::move(a));
        }
        sigil::ExtentsBox box;
        // Measured after the attributes are attached, since their positions count towards the box.
        sigil::FrameBoxForCut(box, frame->id());
        sigil::WriteFrameBox(box, frame->id());
        // The lines stay inside the border: for frame 1 they run from x 1010 to x 1209.
        for (int i = 0; i < 200; ++i) {
            auto l = std::make_unique<cad::Line>();
            l->start = {x0 + 10 + i, 10};
            l->end = {x0 + 10 + i, 200};
            db.appendEntity(std::move(l));
        }
        refs.push_back(db.handleOf(frame->id()));
    }
}

void CheckinDrawing::addBulk(int chunks) { zt::AddBulkLine(*host.editor().database(), chunks); }

void CheckinDrawing::saveAndReopen() {
    cad::Editor& ed = host.editor();
    ed.saveAs(dir.file("work.dxf"));
    ed.openDocument(dir.file("work.dxf"));
}

void CheckinDrawing::choose(int count) {
    cad::Database& db = *host.editor().database();
    // Emptied first, so that a repeated call replaces the choice instead of adding to it.
    sigil::ClearFrameList();
    // A count above the number of frames chooses them all; zero or less leaves the list empty.
    for (int f = 0; f < count && f < static_cast<int>(refs.size()); ++f) {
        sigil::FrameRecord r = sigil::PrepareFrameRecord(0, false);
        sigil::ReadFrameAttributes(*db.get<cad::BlockReference>(db.idOf(refs[f])), r);
        // Set after the attributes are read, so these values win over whatever the frame carried.
        r.fid = 0;
        r.flags |= sigil::kFrameChosen;
        r.mode = sigil::kModeNewDrawing;
        r.layoutName = "Model";
        sigil::AppendFrameRecord(r);
    }
}

int CheckinDrawing::checkIn() {
    cad::Editor& ed = host.editor();
    // Stays -1 when the command never gets to run its body.
    int stored = -1;
    ed.commands().addCommand("BENCH_CHECKIN", "BENCHCHECKIN", "BENCHCHECKIN", cad::ACRX_CMD_MODAL, [&stored] {
        int srcId = 0;
        stored = sigil::CheckInFrames(nullptr, {}, srcId);
    });
    ed.runCommand("BENCHCHECKIN");
    // The command's body holds a reference to the local stored, so it must be gone before this
    // function returns.
    ed.commands().removeGroup("BENCH_CHECKIN");
    return stored;
}

}  // namespace benchsigil
