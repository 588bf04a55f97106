// The frame list of the working drawing, paper codes, and the frame copy.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <tuple>

#include "app.h"
#include "cad/database.h"
#include "cad/sds_resbuf.h"
#include "dbops/drawings/paper_sizes.h"
#include "cad/editor.h"
#include "drawing_walk.h"
#include "framekit/frame_reading.h"
#include "modify_frame_attr_dlg.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"

namespace tessel {

namespace sds = cad::sds;

namespace {

// The code divides the third and fourth numbers by 100 to get the sheet's long and short side, so
// 84100 and 59400 stand for 841 by 594.
struct FrameName {
    int templateId = 0, running = 0, third = 0, fourth = 0;
};

// "_TOLVA_<template>_<running>_<third>_<fourth>", split from the right.
bool splitFrameName(const std::string& name, FrameName& out) {
    long t = 0, n = 0, third = 0, fourth = 0;
    if (!framekit::SplitFrameName(name, t, n, third, fourth)) return false;
    out = {static_cast<int>(t), static_cast<int>(n), static_cast<int>(third), static_cast<int>(fourth)};
    return true;
}

cad::Database* drawingDb() {
    auto* ed = cad::Editor::current();
    return ed ? ed->database() : nullptr;
}

std::string blockName(const char* prefix, int templateId, int running, const std::string& digit) {
    return std::string(prefix) + std::to_string(templateId) + "_" + std::to_string(running) + "_" + digit;
}

}  // namespace

bool SplitFrameBlockName(const std::string& name, int& templateId, int& running, int& third, int& fourth) {
    FrameName f;
    if (!splitFrameName(name, f)) return false;
    templateId = f.templateId;
    running = f.running;
    third = f.third;
    fourth = f.fourth;
    return true;
}

// Empty for a name that is not a frame's. The drawing is asked first; the name built from the
// frame's own numbers is the fallback when no database is open or it gives no title.
std::string TitleBlockOf(const std::string& frameBlock) {
    FrameName f;
    if (!splitFrameName(frameBlock, f)) return {};
    // Where the frame's maker put the texts: the stamp module's frames hold
    // them in the frame block itself.
    if (cad::Database* db = drawingDb()) {
        std::string title = framekit::TitleBlockName(*db, frameBlock);
        if (!title.empty()) return title;
    }
    return blockName("_TSEAS_", f.templateId, f.running, PaperDigit(f.third, f.fourth));
}

bool ReadFrameOf(EntityName insert, framekit::FrameReading& out) {
    cad::Database* db = drawingDb();
    auto* ref = db ? db->get<cad::BlockReference>(insert) : nullptr;
    return ref && !ref->erased && framekit::ReadFrame(*db, *ref, out);
}

// Relies on the carried flags that ReadTitleBlockTexts sets. An attribute with a negative
// textPosition cannot fail the test, and an entry without attributes counts as whole.
bool FrameValuesWhole(const FrameEntry& entry) {
    // The bar code is the check-in's to write: a title block may show it nowhere.
    for (const FrameAttribute& a : entry.attributes)
        if (a.textPosition >= 0 && !a.carried && a.kind != 90) return false;
    return true;
}

namespace {

std::string upperName(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

std::string PaperCodeForSize(int longSide, int shortSide) {
    const int n = dbops::PaperSizeNumber(longSide, shortSide);
    char code[8];
    std::snprintf(code, sizeof code, "%02d", n);
    return code;
}

// Takes the short side first, the reverse of PaperCodeForSize; both are plain ints, so the
// compiler will not catch a swap.
int NearestPaperCode(int shortSide, int longSide) { return dbops::NearestPaperSizeNumber(shortSide, longSide); }

std::string PaperDigit(int third, int fourth) {
    const int l = third / 100, s = fourth / 100;
    const std::string code = PaperCodeForSize(l, s);
    // A code such as "21" gives "2". Code "58" is not used as it stands: the nearest paper size is
    // looked up instead, and if that is 23 the integer division by 10 gives "2".
    if (code != "58") return code.substr(0, 1);
    return std::to_string(NearestPaperCode(s, l) / 10);
}

// Gets the sheet sides of the frame block at a drawing scale and takes the nearest paper code;
// empty without a database or sides. scales may be null; when given, it keeps one scale per
// template, so many frames of one template read the record once.
std::string FramePaperCode(const std::string& frameBlock, int templateId, int running, TemplateScales* scales) {
    cad::Database* db = drawingDb();
    if (!db) return {};
    long numerator = 1, denominator = 100;
    if (framekit::TitleBlockName(*db, frameBlock) == frameBlock) {
        // The stamp module's frame: drawn at its template's placement scale,
        // which the template's title-block record of the first sheet holds.
        const auto known = scales ? scales->find(templateId) : TemplateScales::iterator{};
        // Without a cache, known is a default iterator that must not be compared, so the test of
        // scales has to come first.
        if (scales && known != scales->end()) {
            std::tie(numerator, denominator) = known->second;
        } else {
            std::string folder;
            int scale[2] = {1, 100};
            double box[4] = {0, 0, 0, 0};
            if (Vaultdb().readFileFromSTFiles && Vaultdb().readDwgBox && Vaultdb().GetZTempPath(500, folder) != 0 &&
                Vaultdb().readFileFromSTFiles(templateId, 0, running)) {
                if (!folder.empty() && folder.back() != '/') folder += '/';
                const std::string record = folder + blockName("_TSEAS_", templateId, running, "0") + ".pt";
                if (!Vaultdb().readDwgBox(record.c_str(), box, scale)) {
                    numerator = scale[0];
                    denominator = scale[1];
                }
            }
            // The 1:100 default is stored too after a failed read, so later frames of that
            // template do not try the record again while this cache lives.
            if (scales) (*scales)[templateId] = {numerator, denominator};
        }
    }
    int shortSide = 0, longSide = 0;
    if (!framekit::FrameSheetSides(*db, frameBlock, numerator, denominator, shortSide, longSide)) return {};
    char code[8];
    std::snprintf(code, sizeof code, "%02d", NearestPaperCode(shortSide, longSide));
    return code;
}

// Rebuilds frameList from the block names, with templateEntry as the work record for each frame.
// It stops at the first frame whose project is "-1" or whose attributes cannot be read; hasFrames
// is already 1 by then and the entries loaded so far remain.
void CTesselApp::LoadDrawingFrames() {
    templateEntry.attributes.clear();
    frameList.clear();
    hasFrames = 0;
    // emplace keeps the first insert of a name and ignores later ones; upper-case keys make the
    // lookup below independent of case.
    std::map<std::string, EntityName> inserted;
    // The first insert of each block, found in one walk instead of a search per frame.
    for (EntityName e : Inserts()) inserted.emplace(upperName(BlockNameOf(e)), e);
    for (const std::string& name : BlockNames()) {
        FrameName f;
        if (!splitFrameName(name, f)) continue;
        hasFrames = 1;
        const std::string project = GetPidBySidText(f.templateId);
        if (project == "-1") return;
        vaultdb::StampAttrItem work{-1, -1, -1, "", ""};
        if (!GetTemplateAttributes(project, templateEntry, work)) {
            ui::MessageBox(MainWnd(), "抽取数据错误，请确保数据库的连通！", "提示信息", ui::MB_OK);
            return;
        }
        templateEntry.paperCode = PaperCodeForSize(f.third / 100, f.fourth / 100);
        const auto insert = inserted.find(upperName(name));
        ReadTitleBlockTexts(insert == inserted.end() ? EntityName{} : insert->second);
        // The entry of a running number stands at that index, whatever the
        // order of the block table; the numbers missing keep a placeholder.
        const size_t at = static_cast<size_t>(std::max(0, f.running));
        // With one entry in the list and a running number of 3, the list grows to four: indexes 1
        // and 2 hold placeholders with this template's data but no attributes, and index 3 is then
        // overwritten with the full entry.
        if (frameList.size() <= at) {
            FrameEntry placeholder = templateEntry;
            placeholder.attributes.clear();
            frameList.resize(at + 1, placeholder);
        }
        frameList[at] = templateEntry;
        templateEntry.attributes.clear();
    }
}

// The flags are reset before anything can return, so a missing or unreadable insert leaves all
// attributes uncarried, with the values they came with.
void CTesselApp::ReadTitleBlockTexts(EntityName insert) {
    for (FrameAttribute& a : templateEntry.attributes) a.carried = false;
    framekit::FrameReading frame;
    if (!insert || !ReadFrameOf(insert, frame)) return;
    // Each value from where the frame's maker put it: an "A<id>" attribute of
    // the stamp module's frames, else the title-block text.
    for (FrameAttribute& a : templateEntry.attributes)
        if (const auto value = framekit::CarriedValue(frame, a.id, a.textPosition)) {
            a.value = *value;
            a.carried = true;
        }
}

namespace {

// The copies of a block definition's entities in the current space, as one
// selection set; a complex entity is copied whole (its vertices or
// attributes and its end marker with it) and joins the set at its end.
// Nested inserts named by rename (called in order) change their block name.
// False when any entity is refused; the set holds what was made.
bool copyEntities(const std::string& block, const std::function<std::string(int)>& rename, sds::PickSet& set) {
    sds::ssadd({}, {}, set);
    int nested = 0;
    bool whole = true;
    for (EntityName e : BlockEntities(block, true)) {
        ResBuf l;
        if (sds::entget(e, l) != RTNORM) {
            whole = false;
            continue;
        }
        ResBuf copy;
        const std::string type = TextOf(l, 0);
        // Groups -1, 5 and 330 are the entity name, the handle and the owner of the original; the
        // copy has to get its own, so they are left out.
        for (const sds::Item& it : l)
            if (it.code != -1 && it.code != 5 && it.code != 330) copy.push(it);
        if (type == "INSERT" && rename) {
            std::string name = rename(nested++);
            if (name.size() > 127) name.resize(127);
            copy.set(sds::Item(2, name));
        }
        // A head and its parts wait for the end marker, which names the whole.
        const sds::Item* follows = l.find(66);
        // Group 66 set to 1 on an INSERT says that attributes follow. A polyline with three
        // vertices makes four entmake calls, and its SEQEND goes through entmakex, which returns
        // the one name that joins the set.
        const bool pending = type == "POLYLINE" || type == "VERTEX" || type == "ATTRIB" ||
                             (type == "INSERT" && follows && follows->integer() == 1);
        EntityName made;
        if ((pending ? sds::entmake(copy) : sds::entmakex(copy, made)) != RTNORM) {
            whole = false;
            continue;
        }
        if (made) sds::ssadd(made, set, set);
    }
    return whole;
}

// "-block" of the set under the name with its base point.
void makeBlock(const std::string& name, const cad::Point3d& base, sds::PickSet set) {
    long n = 0;
    sds::sslength(set, n);
    // With an empty set the command is skipped. Otherwise -block moves the picked entities out of
    // the current space into the definition, and the final empty answer ends its selection prompt.
    // The set is freed in both cases, so the caller must not use it afterwards.
    if (n > 0)
        sds::command(ResBuf{sds::Item(RTSTR, "-block"), sds::Item(RTSTR, name), sds::Item(RT3DPOINT, base),
                            sds::Item(RTPICKS, set), sds::Item(RTSTR, "")});
    sds::ssfree(set);
}

}  // namespace

// Copies the title, seal and frame blocks under new names and inserts the new frame at the old
// one's point plus offset. On success the new insert is the last entity of the drawing, which
// CopyFrame relies on.
bool CTesselApp::CopyFrameBlocks(const std::string& oldFrame, const std::string& newFrame, const std::string& oldTitle,
                                 const std::string& newTitle, const std::string& oldSeal, const std::string& newSeal,
                                 const cad::Point3d& offset) {
    const std::vector<EntityName> inserts = Inserts(oldFrame);
    if (inserts.empty()) return false;
    ResBuf insert;
    if (sds::entget(inserts.front(), insert) != RTNORM) return false;
    const sds::Item* at = insert.find(10);
    cad::Point3d where = at ? at->point() : cad::Point3d{};
    where = {where.x + offset.x, where.y + offset.y, where.z + offset.z};
    std::string scale, vertical;
    bool scaleSeen = false, verticalSeen = false;
    for (const auto& [tag, value] : AttributesOf(inserts.front())) {
        // Until SCALE is seen each value overwrites scale, after that vertical, so SCALE must come
        // before VERTICAL. For A=1, SCALE=100, B=2, VERTICAL=0 the loop ends with scale 100 and
        // vertical 0.
        if (scaleSeen && verticalSeen) break;
        (scaleSeen ? vertical : scale) = value;
        scaleSeen = scaleSeen || cad::sameName(tag, "SCALE");
        verticalSeen = verticalSeen || cad::sameName(tag, "VERTICAL");
    }
    ResBuf frame;
    BlockRecord(oldFrame, frame);
    const sds::Item* base = frame.find(10);
    // The frame goes last because its nested inserts refer to the new title and seal blocks, which
    // must exist by then.
    const std::pair<const std::string*, const std::string*> blocks[3] = {
        {&oldTitle, &newTitle}, {&oldSeal, &newSeal}, {&oldFrame, &newFrame}};
    bool copied = true;
    for (const auto& [from, to] : blocks) {
        sds::PickSet set;
        const bool nests = from == &oldFrame;
        // The frame's first nested insert becomes the new title block and any later one the new
        // seal; the other two blocks get no rename.
        const bool whole = copyEntities(
            *from, nests ? std::function<std::string(int)>([&](int k) { return k == 0 ? newTitle : newSeal; }) : nullptr,
            set);
        if (!whole) {
            // Nothing half made stays in the drawing.
            for (EntityName e : TakeSetMembers(set)) sds::entdel(e);
            copied = false;
            break;
        }
        makeBlock(*to, nests && base ? base->point() : cad::Point3d{}, set);
    }
    ResBuf defined;
    // makeBlock returns nothing, so the drawing is asked here whether the new frame block was
    // really defined.
    if (!copied || !BlockRecord(newFrame, defined)) {
        for (const std::string* name : {&newFrame, &newTitle, &newSeal}) DeleteBlock(*name);
        return false;
    }
    sds::setvar("CMDECHO", sds::Item(RTSHORT, 0));
    ResBuf answers{sds::Item(RTSTR, "INSERT"), sds::Item(RTSTR, newFrame), sds::Item(RT3DPOINT, where)};
    // These three answer the X scale, the Y scale and the rotation angle. The seven after them go
    // to the block's first seven attributes: the third gets the scale, the seventh the vertical
    // value, the others stay empty, so 2 + 1 + 3 + 1 has to stay seven.
    for (const std::string* a : {&scale, &scale, &vertical})
        answers.push(sds::Item(RTSTR, *a));
    for (const char* a : {"", ""}) answers.push(sds::Item(RTSTR, a));
    answers.push(sds::Item(RTSTR, scale));
    for (const char* a : {"", "", ""}) answers.push(sds::Item(RTSTR, a));
    answers.push(sds::Item(RTSTR, vertical));
    // The values the frame carries past its seven attributes go to the copy
    // as the frame holds them.
    std::map<std::string, std::string> carried;
    for (const auto& [tag, value] : AttributesOf(inserts.front())) carried.emplace(upperName(tag), value);
    int definitions = 0;
    for (EntityName e : BlockEntities(newFrame)) {
        ResBuf l;
        // The first seven definitions are answered above. From the eighth on each adds exactly one
        // answer, empty if the old frame has no such tag; a missing or extra answer would shift
        // the prompts.
        if (sds::entget(e, l) != RTNORM || TextOf(l, 0) != "ATTDEF" || ++definitions <= 7) continue;
        const auto value = carried.find(upperName(TextOf(l, 2)));
        answers.push(sds::Item(RTSTR, value == carried.end() ? std::string() : value->second));
    }
    sds::command(answers);
    sds::setvar("CMDECHO", sds::Item(RTSHORT, 1));
    EntityName made;
    if (sds::entlast(made) != RTNORM || BlockNameOf(made) != newFrame) {
        for (const std::string* name : {&newFrame, &newTitle, &newSeal}) DeleteBlock(*name);
        return false;
    }
    return true;
}

void CTesselApp::CopyFrame() {
    sds::PickSet picked;
    if (sds::ssget("", nullptr, nullptr, nullptr, picked) != RTNORM) return;
    cad::Point3d base, to;
    for (int step = 0; step < 2; ++step) {
        const int r = step == 0 ? sds::getpoint(nullptr, "\n请选择基点:", base)
                                : sds::getpoint(&base, "\n请选择插入点:", to);
        if (r == RTCAN || r == RTNONE) {
            sds::printf("操作取消\n");
            sds::ssfree(picked);
            return;
        }
        if (r != RTNORM) {
            sds::ssfree(picked);
            return;
        }
    }
    const cad::Point3d offset{to.x - base.x, to.y - base.y, to.z - base.z};
    long n = 0;
    sds::sslength(picked, n);
    if (n == 0) return;
    sds::redraw({}, 4);
    EntityName last;
    sds::ssname(picked, n - 1, last);
    sds::redraw(last, 3);
    bool anyFrame = false;
    std::vector<EntityName> copies;
    for (long i = 0; i < n; ++i) {
        EntityName e;
        sds::ssname(picked, i, e);
        const std::string name = BlockNameOf(e);
        FrameName f;
        if (!splitFrameName(name, f)) continue;
        anyFrame = true;
        // The new running number is the list's length and each success appends one entry, so a
        // copy's index equals its running number. With two entries, "_TOLVA_12_0_84100_59400" is
        // copied as "_TOLVA_12_2_84100_59400".
        const int running = static_cast<int>(frameList.size());
        const std::string newFrame = "_TOLVA_" + std::to_string(f.templateId) + "_" + std::to_string(running) + "_" +
                                     std::to_string(f.third) + "_" + std::to_string(f.fourth);
        // Leaves the loop, not the function, so copies already made still reach the dialog.
        if (GetPidBySidText(f.templateId) == "-1") break;
        const std::string digit = PaperDigit(f.third, f.fourth);
        if (CopyFrameBlocks(name, newFrame, blockName("_TSEAS_", f.templateId, f.running, digit),
                            blockName("_TSEAS_", f.templateId, running, digit),
                            blockName("_TSEAL_", f.templateId, f.running, digit),
                            blockName("_TSEAL_", f.templateId, running, digit), offset)) {
            // The copy starts with the old frame's entry; a running number outside the list falls
            // back to templateEntry.
            const size_t old = static_cast<size_t>(f.running);
            frameList.push_back(old < frameList.size() ? frameList[old] : templateEntry);
            EntityName made;
            if (sds::entlast(made) == RTNORM) copies.push_back(made);
        } else {
            sds::printf("\n图框%s复制失败！\n", name.c_str());
        }
    }
    sds::ssfree(picked);
    if (!anyFrame) {
        ui::MessageBox(MainWnd(), "您选择的实体不是系统图框！", "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        return;
    }
    if (copies.empty()) return;
    // The copies' texts, as the frame attribute dialog shows them.
    CModifyFrameAttrDlg dlg(MainWnd());
    dlg.UseFrames(copies);
    dlg.DoModal();
}

}  // namespace tessel
