/*
 * Names the host's release, keeps and stores the choice of project-name attribute, and runs the
 * rights dialog whose answer arrives in a text file. For the dialog,
 * CallSetUnExistFidDwgRights2004 lends real drawing ids to the shared rights records, calls the
 * library, lets ApplyRightsResult refill the records from the file and then puts the keys back.
 * The attribute functions change the database in one transaction.
 */
#include "release2004.h"

#include <cstdio>
#include <cstdlib>

#include "cad/editor.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "drawing_store.h"
#include "sheetguard_binding.h"
#include "ui/message_box.h"
#include "win/files.h"
#include "win/gbk.h"
#include "workstation.h"

namespace sigil {

std::string ReleaseNameOfAcadVer(const std::string& acadver) {
    struct Row {
        const char* start;
        const char* name;
    };
    static const Row rows[] = {{"14.0", "AutoCAD R14"},   {"15.0h", "AutoCAD 2000"}, {"15.06", "AutoCAD 2002"},
                               {"16.0s", "AutoCAD 2004"}, {"16.1s", "AutoCAD 2005"}, {"16.2s", "AutoCAD 2006"}};
    // Five characters are enough to tell the listed releases apart: a text beginning "16.1s" gives
    // AutoCAD 2005 whatever follows it.
    const std::string first = acadver.substr(0, 5);
    for (const Row& r : rows)
        if (first == r.start) return r.name;
    return "AutoCAD 未知版本";
}

std::string GetAcadReleaseName() {
    cad::Editor* ed = cad::Editor::current();
    auto v = ed ? ed->sysvars().getString("ACADVER") : std::nullopt;
    // A host that cannot say its version is no known release.
    return ReleaseNameOfAcadVer(v.value_or(""));
}

// Returns a reference to one string that lives as long as the process, so a caller can change the
// kept choice directly, past the checks of KeepProjectNameChoice.
std::string& ProjectNameChoice() {
    static std::string choice;
    return choice;
}

void KeepProjectNameChoice(const std::string& choice) {
    if (!choice.empty() && choice != " ") ProjectNameChoice() = win::gbkTruncate(choice, 99);
}

int MarkProjectNameAttribute(const std::vector<std::string>& names, const std::string& chosen, int flag) {
    if (names.empty() || flag != 1) return 0;
    // The search ends at the first match, whether or not the marking works. A chosen name that is
    // not in the list changes nothing and answers 0.
    for (const auto& n : names)
        if (n == chosen) return SetProjectNameAttribute(n, 1) ? 0 : -1;
    return 0;
}

bool SetProjectNameAttribute(const std::string& name, int flag) {
    if (flag != 1) return true;
    auto c = dbops::Conn::PerCall();
    if (!c.ok()) return false;
    using namespace dbops::stmt;
    Transaction t(c);
    if (!t.begun()) return false;
    adodb::Variant holder;
    // Three outcomes matter: below 0 the query failed and the change is given up, 0 means no
    // attribute is marked yet, and 1 gives the present holder, which must be unmarked first.
    const int found = FirstValue(c, "Select Name from Attributes WHERE Required=1", {}, holder);
    if (found < 0) return false;
    // Unmarking comes before marking. When the holder is the named attribute itself, it goes to 0
    // and back to 1; in the other order it would end up unmarked.
    if (found == 1 && !Run(c, "UPDATE Attributes SET Required = 0 WHERE Name = ?", {StoredText(holder)})) return false;
    if (!Run(c, "UPDATE Attributes SET Required = 1 WHERE Name = ?", {name})) return false;
    return t.commit();
}

void ApplyRightsResult(const std::string& text, std::vector<sheetguard::FileRightsRecord*>& records) {
    sheetguard::FileRightsRecord* current = records.empty() ? nullptr : records[0];
    size_t pos = 0;
    while (pos < text.size()) {
        // Lines may end in LF or CR LF, and the last one may lack its line end: the rest of the
        // text is then taken and pos moves to the end, which stops the loop.
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t at = line.find('@');
        if (at != std::string::npos && at < 7) {
            // The entry is read from its right end. In "12@1@5" the last "@" is at 4, giving value
            // "5", and the one before it at 2, giving kind "1", so 5 joins the flags.
            const size_t last = line.rfind('@');
            const std::string value = line.substr(last + 1);
            const size_t kindAt = line.rfind('@', last - 1);
            // An entry with no second "@" after its lead, or one that follows an unusable record
            // line, is passed over. Other kinds than the three below are ignored as well.
            if (kindAt == std::string::npos || !current) continue;
            const std::string kind = line.substr(kindAt + 1, last - kindAt - 1);
            if (kind == "0")
                current->userIds.push_back(static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10)));
            else if (kind == "1")
                current->flags.push_back(static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10)));
            else if (kind == "2")
                current->timeLimits.push_back(value);
            continue;
        }
        // The last "=" counts, so a name that itself contains "=" does not disturb the index:
        // "a=b=2" selects record 2.
        const size_t eq = line.rfind('=');
        if (eq == std::string::npos) continue;
        char* end = nullptr;
        const long index = std::strtol(line.c_str() + eq + 1, &end, 10);
        // An index needs at least one digit and must lie below the list's size; with 3 records, 0
        // to 2 are accepted.
        if (end == line.c_str() + eq + 1 || index < 0 || index >= static_cast<long>(records.size())) {
            current = nullptr;  // the library writes only indexes of the list
            continue;
        }
        current = records[static_cast<size_t>(index)];
        // The file's entries replace the record's lists instead of adding to them. A record the
        // file does not mention keeps what it had, apart from record 0 when entries come first.
        current->userIds.clear();
        current->flags.clear();
        current->timeLimits.clear();
    }
}

void CallSetUnExistFidDwgRights2004(const std::vector<FrameRecord>& frames) {
    auto fn = reinterpret_cast<setUnExistFidDwgRights_t>(FindSheetguardExport("setUnExistFidDwgRights"));
    if (!fn) return;
    // The answer is only taken from the private folder: a file of that name
    // anywhere else (the drawing's folder, the working folder) may be planted.
    std::string folder;
    if (GetZTempPath(1024, folder) == 0 || folder.empty()) {
        ui::MessageBox(nullptr, kNoRightsFolderText, "提示", ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return;
    }
    auto& records = RightsList();
    std::vector<std::pair<sheetguard::FileRightsRecord*, int32_t>> lent;
    for (const FrameRecord& frame : frames) {
        const int i = FindRightsIndexByFid(FrameRightsKey(frame));
        // Frames without a record or without a stored drawing are left out, so their records go to
        // the library under their own negative keys.
        if (i < 0 || frame.fid == 0 || IsFidInDrFiles(static_cast<int>(frame.fid)) <= 0) continue;
        lent.emplace_back(records[static_cast<size_t>(i)], records[static_cast<size_t>(i)]->fid);
        records[static_cast<size_t>(i)]->fid = static_cast<int32_t>(frame.fid);
    }
    const std::string result = folder + kRightsResultFile;
    // A file an earlier call left must not pass for this call's answer.
    std::remove(result.c_str());
    // The file is read only after the answer 1; with another answer, or without a readable file,
    // the records keep their lists. The text is converted to UTF-8 before it is split.
    if (fn(&records) == 1) {
        if (auto text = win::ReadRegularFile(result)) ApplyRightsResult(win::toUtf8Lenient(*text), records);
    }
    std::remove(result.c_str());
    // The keys come back in every case, or the records would no longer match their frames.
    for (auto& [record, key] : lent) record->fid = key;
}

}  // namespace sigil
