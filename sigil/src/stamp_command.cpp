/*
 * Places drawing frames: PlaceFrameCommand makes sure a template list is loaded, runs the request
 * dialog in a loop with its picks in the drawing, builds the frame block and reloads the list for
 * the next frame. The dialog settings and the size rows are kept in file-wide state between
 * commands, while the templates and their typed values live in the module's list. Because the
 * dialog remembers its template by index, a new list goes in through replaceList, which carries
 * the typed values over and finds the index again. The bar code and default value functions supply
 * what an attribute starts with.
 */
#include "stamp_command.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "cad/editor.h"
#include "drawing_ops.h"
#include "drawing_store.h"
#include "frame_request_dialog.h"
#include "frames.h"
#include "helpers.h"
#include "messages.h"
#include "module.h"
#include "queries.h"
#include "template_files.h"
#include "template_queries.h"
#include "typed_values.h"
#include "ui/message_box.h"
#include "workstation.h"

namespace sigil {

namespace {

// currentTemplate in here is an index into the module's template list, so it means something else,
// or nothing, once that list changes.
FrameDialogState g_dialog;

constexpr const char* kBarCodeAttribute = "条形码";

// SizeRow calls the long side its height, so longSide goes in second place, ahead of shortSide.
std::vector<SizeRow> standardRows(int series) {
    std::vector<SizeRow> rows;
    for (const auto& p : PaperSizeRows(series)) rows.push_back({PaperSizeName(p.code), p.longSide, p.shortSide, p.code});
    return rows;
}

// The rows carry code -1, since their size code is worked out from the two sides in
// FillFrameRequest.
std::vector<SizeRow> customRows() {
    struct R {
        const char* name;
        int longSide, shortSide;
    };
    static const R rows[] = {
        {"自定义", 841, 594},   {"A0+1/8", 1338, 841}, {"A0+5/8", 1932, 841}, {"A0+3/4", 2081, 841},
        {"A0+7/8", 2230, 841}, {"A0+1", 2387, 841},   {"A1+5/4", 1892, 594}, {"A1+3/2", 2102, 594},
        {"A2+5/4", 1338, 420}, {"A2+3/2", 1487, 420}, {"A2+7/4", 1635, 420}, {"A2+2", 1784, 420},
        {"A2+9/4", 1932, 420}, {"A2+9/2", 2081, 420}, {"A3+3/2", 1051, 297}, {"A3+2", 1261, 297},
        {"A3+5/2", 1472, 297}, {"A3+3", 1682, 297},   {"A3+7/2", 1892, 297}, {"A4+1/2", 445, 210},
        {"A4+1", 594, 210},
    };
    std::vector<SizeRow> out;
    for (const R& r : rows) out.push_back({r.name, r.longSide, r.shortSide, -1});
    return out;
}

// One slot per size group, filled on first use by SizeGroupRows. The custom group's first row
// takes the sizes the user types, so rebuilding a slot loses them.
std::vector<SizeRow> g_sizeRows[6];

// The list the dialog offers, replaced by a load that found templates.
// The dialog keeps offering the template it showed, wherever the new list
// puts it.
void replaceList(std::vector<StampTemplateEntry> next, int justUsed) {
    auto& list = ModuleTemplateList();
    // This has to come before the move below, while the old entries still hold the typed values.
    CarryOverTemplateValues(list, static_cast<int>(list.size()), next, static_cast<int>(next.size()), justUsed);
    // The template is remembered by id, because its index may differ in the new list; 0 stands for
    // an index out of range.
    const int shown = g_dialog.currentTemplate >= 0 && g_dialog.currentTemplate < static_cast<int>(list.size())
                          ? list[g_dialog.currentTemplate].templateId
                          : 0;
    list = std::move(next);
    // When the template is gone, the old index stays and may lie past the end of the new list;
    // PlaceFrameCommand puts such an index back to 0 before it opens the dialog.
    const int index = FindTemplateIndex(list, static_cast<int>(list.size()), shown);
    if (index >= 0) g_dialog.currentTemplate = index;
}

// Loads with the mode, falling back to all projects: false when both are empty.
bool loadForCommand(int mode) {
    // The recorded mode follows the last load tried, so after a double failure it is 2 although
    // the old list is still in place.
    int count = 0;
    auto next = LoadTemplateList(count, mode, ReadUID());
    State().templateListMode = mode;
    if (next.empty()) {
        next = LoadTemplateList(count, 2, ReadUID());
        State().templateListMode = 2;
    }
    if (next.empty()) return false;
    replaceList(std::move(next), 0);
    return true;
}

}  // namespace

std::vector<SizeRow>& SizeGroupRows(int group) {
    // A group outside 0 to 5 is served as the custom group, which keeps the array index in range.
    if (group < 0 || group > kCustomGroup) group = kCustomGroup;
    auto& rows = g_sizeRows[group];
    // Rows are built only while the slot is empty, so edits made through the returned reference
    // last until ResetFrameDialog.
    if (rows.empty()) rows = group == kCustomGroup ? customRows() : standardRows(group);
    return rows;
}

FrameDialogState& FrameDialog() { return g_dialog; }

void ResetFrameDialog() {
    g_dialog = FrameDialogState{};
    for (auto& rows : g_sizeRows) rows.clear();
}

void FrameOutlineSize(const FrameDialogState& state, int width, int height, double& w, double& h) {
    // s is drawing units per millimetre of paper. With the default 1:100 and an 841 by 594 sheet
    // lying, w is 84100 and h is 59400. A left side of 0 or less gives an outline without size.
    const double s = state.scaleLeft > 0 ? static_cast<double>(state.scaleRight) / state.scaleLeft : 0;
    w = (state.upright ? width : height) * s;
    h = (state.upright ? height : width) * s;
}

void FrameOutlineRect(double x, double y, double w, double h, int corner, double (&r)[4]) {
    // r is left, bottom, right, top. Corner 0 puts (x, y) at the top left, 1 at the bottom left, 2
    // at the top right, and any other value at the bottom right: corner 3 at (0, 0) with 84100 by
    // 59400 gives -84100, 0, 0, 59400.
    switch (corner) {
        case 0: r[0] = x, r[1] = y - h, r[2] = x + w, r[3] = y; break;
        case 1: r[0] = x, r[1] = y, r[2] = x + w, r[3] = y + h; break;
        case 2: r[0] = x - w, r[1] = y - h, r[2] = x, r[3] = y; break;
        default: r[0] = x - w, r[1] = y, r[2] = x, r[3] = y + h; break;
    }
}

void BarCodeValue(int templateIndex, const std::string& attributeName, std::string& value, bool retry) {
    (void)templateIndex;
    if (attributeName != kBarCodeAttribute) return;
    std::string code;
    // Without retry this is the single attempt, and a failure leaves value as it was with no
    // message.
    bool taken = TakeNextBarCode(code);
    for (int attempt = 0; !taken && retry && attempt < 3; ++attempt) {
        if (auto* ed = cad::Editor::current()) ed->clock().pause(std::chrono::milliseconds(50));
        taken = TakeNextBarCode(code);
    }
    if (!taken) {
        if (retry) ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
        return;
    }
    // Short codes are filled with zeros on the left, so "57" becomes "*0000000057*"; a code longer
    // than ten characters is kept whole.
    if (code.size() < 10) code.insert(0, 10 - code.size(), '0');
    value = "*" + code + "*";
}

void GiveNewBarCode(FrameRecord& record) {
    auto& list = ModuleTemplateList();
    if (record.templateIndex < 0 || record.templateIndex >= static_cast<int>(list.size())) return;
    // Names and values are paired by position, and the loop stops at the shorter of the two.
    const auto& names = list[static_cast<size_t>(record.templateIndex)].attributeNames;
    for (size_t i = 0; i < names.size() && i < record.values.size(); ++i)
        BarCodeValue(record.templateIndex, names[i], record.values[i], true);
}

void DefaultAttributeValue(int templateId, const std::string& attributeName, std::string& value) {
    const int specialty = ReadSpecialty();
    std::string found;
    // Set first, so the speciality default remains when one of the later lookups finds nothing.
    if (ReadSpecialtyAttrDefault(specialty, attributeName, found)) value = found;
    int required = 0;
    const int attributeId = GetAttributeIdAndRequired(attributeName, &required);
    if (attributeId < 0) return;
    const int stageId = GetStageIdByAttrId(attributeId);
    if (stageId < 0) return;
    std::string stageName;
    GetStageName(stageId, stageName);
    if (stageName.empty()) return;
    std::string names;
    // For these two codes the current user's own name is the candidate, and the stage's user list
    // is not consulted even when that name is empty.
    if (required == 5 || required == 12) {
        if (ReadUserFirstName(ReadUID(), names) == 1 && !names.empty()) value = names;
        return;
    }
    // Success is 0 here, whereas ReadUserFirstName above reports it with 1.
    if (GetStageUserNames(templateId, stageName, ReadUID(), specialty, names, 1024) == 0 && !names.empty())
        value = names;
}

void CarryOverTemplateValues(const std::vector<StampTemplateEntry>& oldList, int oldCount,
                             std::vector<StampTemplateEntry>& newList, int newCount, int justUsed) {
    // Stays -1 unless the query fills it in, and then no value counts as a drawing number.
    int numberAttr = -1;
    std::string symbol;
    ReadDrawingNumberAttrAndSymbol(ReadSpecialty(), &numberAttr, symbol);
    for (int o = 0; o < oldCount && o < static_cast<int>(oldList.size()); ++o) {
        const auto& from = oldList[o];
        for (int n = 0; n < newCount && n < static_cast<int>(newList.size()); ++n) {
            auto& to = newList[n];
            // Values are copied by position, so a template whose attribute count changed is
            // skipped and keeps the values it was loaded with.
            if (to.templateId != from.templateId || to.attributeCount() != from.attributeCount()) continue;
            for (int k = 0; k < to.attributeCount(); ++k) {
                to.attributeValues[k] = from.attributeValues[k];
                // Both lists must hold the number attribute at this position, otherwise the value
                // is copied without being raised.
                const bool number = numberAttr >= 0 && to.attributeIds[k] == numberAttr && from.attributeIds[k] == numberAttr;
                if (number && justUsed > 0 && to.templateId == justUsed)
                    to.attributeValues[k] = IncrementTextNumber(to.attributeValues[k]);
            }
            to.defaultsApplied = from.defaultsApplied;
        }
    }
}

int ReloadTemplateList(int mode) {
    int count = 0;
    // Unlike loadForCommand, this neither falls back to mode 2 nor touches
    // State().templateListMode.
    auto next = LoadTemplateList(count, mode, ReadUID());
    // Without a database or a template of the mode both end here: the old
    // list stays, as the user's choice is refused.
    if (next.empty()) return 0;
    replaceList(std::move(next), 0);
    return static_cast<int>(ModuleTemplateList().size());
}

void FillFrameRequest(const std::vector<StampTemplateEntry>& list, FrameRequest& r) {
    const FrameDialogState& s = g_dialog;
    auto& rows = SizeGroupRows(s.sizeGroup);
    // A remembered row outside the list falls back to the first row.
    const int row = s.sizeRow[s.sizeGroup] >= 0 && s.sizeRow[s.sizeGroup] < static_cast<int>(rows.size())
                        ? s.sizeRow[s.sizeGroup]
                        : 0;
    r = FrameRequest{};
    r.templateIndex = s.currentTemplate;
    r.sizeGroup = s.sizeGroup;
    r.height = rows[row].height;
    r.width = rows[row].width;
    // Custom rows have no code of their own, so it is derived from the two sides, before the
    // quarter turn below can swap them.
    r.sizeCode = static_cast<uint8_t>(s.sizeGroup == kCustomGroup ? PaperSizeCode(r.width, r.height) : rows[row].code);
    r.x = s.x;
    r.y = s.y;
    r.scale = s.scaleLeft > 0 ? static_cast<double>(s.scaleRight) / s.scaleLeft : 0;
    r.upright = s.upright;
    // The box is offered for the A4 group only; a tick left from there turns
    // no other sheet.
    r.ninetyDegree = s.ninetyDegree && s.sizeGroup == 4;
    r.ruler = s.ruler;
    r.baseCorner = s.baseCorner;
    // The code went through uint8_t above, so a -1 became 255; the signed cast turns it back into
    // -1 for the margin lookup.
    if (s.currentTemplate >= 0 && s.currentTemplate < static_cast<int>(list.size()))
        ReadTemplateMargins(r.margins, list[s.currentTemplate].templateId, static_cast<signed char>(r.sizeCode));
    if (r.ninetyDegree) std::swap(r.width, r.height);
}

int RunFrameRequestDialog(ui::Wnd* mainWindow, std::vector<StampTemplateEntry>& list, int count,
                          FrameRequest& request) {
    RememberPreviewViewport();
    PickInsertionPoint(g_dialog.x, g_dialog.y);
    // Only the first template retries and reports a failure; the others try once in silence, so an
    // unreachable counter does not bring up a message per template.
    for (int t = 0; t < count && t < static_cast<int>(list.size()); ++t)
        for (int k = 0; k < list[t].attributeCount(); ++k)
            BarCodeValue(t, list[t].attributeNames[k], list[t].attributeValues[k], t == 0);
    int result = -1;
    // Each pick or drag closes the dialog, runs in the drawing and opens a new dialog, which finds
    // its settings in g_dialog. Any other result ends the loop.
    for (;;) {
        ForgetFrameOutlinePreview();
        SetPreviewFlash(false);
        CFrameRequestDlg dlg(list, mainWindow);
        result = dlg.Run();
        SetPreviewFlash(false);
        EraseFrameOutlinePreview();
        if (result == kFrameDialogDrag) {
            const auto& rows = SizeGroupRows(g_dialog.sizeGroup);
            // The index is compared as size_t, so one that is too large or negative lands on the
            // last row.
            const SizeRow& row = rows[std::min<size_t>(g_dialog.sizeRow[g_dialog.sizeGroup], rows.size() - 1)];
            double w = 0, h = 0;
            FrameOutlineSize(g_dialog, row.width, row.height, w, h);
            DragFrameOutline(g_dialog.x, g_dialog.y, w, h, g_dialog.baseCorner);
        } else if (result == kFrameDialogPickText) {
            std::optional<std::string> picked;
            PickTextValue(picked);
            const int row = g_dialog.selectedAttribute;
            // A pick that gave no text leaves the attribute as it was.
            if (picked && g_dialog.currentTemplate >= 0 && g_dialog.currentTemplate < static_cast<int>(list.size()))
                StoreAttributeRowValue(list[g_dialog.currentTemplate], row, *picked);
        } else if (result == kFrameDialogPickPoint) {
            PickInsertionPoint(g_dialog.x, g_dialog.y);
        } else {
            break;
        }
    }
    // The request is filled after a cancel too, so the result decides whether it may be used.
    FillFrameRequest(list, request);
    return result;
}

void PlaceFrameCommand() {
    auto* ed = cad::Editor::current();
    if (!ed || !ed->database()) return;
    auto& list = ModuleTemplateList();
    if (list.empty()) {
        if (!loadForCommand(g_dialog.lastListMode)) {
            ShowResMessage(nullptr, kMsgNoTemplates, kCaptionMaker);
            return;
        }
    } else if (g_dialog.lastListMode < 2) {
        // After a placed frame the module holds the list of mode 2, so a remembered mode below 2
        // has to be loaded again before the dialog opens.
        if (!loadForCommand(g_dialog.lastListMode)) {
            ShowResMessage(nullptr, kMsgNoTemplates, kCaptionMaker);
            return;
        }
        State().templateListMode = g_dialog.lastListMode;
    }
    PruneFrameArray();

    // The frame is laid out in world coordinates; the command frame puts the
    // user's coordinate system back however the command ends.
    ed->setUcs(cad::Ucs{});
    ed->sysvars().set("UCSFOLLOW", 0);

    // The request takes its templateIndex from this value and it indexes the list below, so it
    // must be in range here.
    if (g_dialog.currentTemplate < 0 || g_dialog.currentTemplate >= static_cast<int>(list.size()))
        g_dialog.currentTemplate = 0;
    FrameRequest request;
    if (RunFrameRequestDialog(nullptr, list, static_cast<int>(list.size()), request) != kFrameDialogOk) return;

    const StampTemplateEntry& entry = list[request.templateIndex];
    // These values are set before the template files are read, so they stay set when that reading
    // fails.
    for (int k = 0; k < entry.attributeCount(); ++k) SetAttrDictValue(entry.attributeNames[k], entry.attributeValues[k]);
    if (!ReadStampTemplateFiles(entry.templateId)) {
        ShowTextMessage(nullptr, "读取图签文件失败", kCaptionMaker);
        return;
    }
    // Kept as a copy, because entry refers into the list that the reload below replaces.
    const int usedTemplate = entry.templateId;
    BuildFrameBlock(list, request);

    // The user's mode is saved before the reload below sets the module's mode to 2.
    g_dialog.lastListMode = State().templateListMode;
    int count = 0;
    auto next = LoadTemplateList(count, 2, ReadUID());
    State().templateListMode = 2;
    // Passing the used template raises its drawing number, ready for the next frame. If the reload
    // finds nothing, the old list stays with its number unraised.
    if (!next.empty()) replaceList(std::move(next), usedTemplate);
}

}  // namespace sigil
