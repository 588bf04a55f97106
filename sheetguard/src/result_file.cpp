/*
 * Turns the dialog's rights records into text lines and hands them to one ReplaceFile call on the
 * result file in the temporary folder.
 */
#include "result_file.h"

#include <string>

#include "win/files.h"
#include "win/paths.h"

namespace sheetguard {

bool WriteRightsResultFile(const std::vector<FileRightsRecord*>& records) {
    const std::string folder = win::GetTolvarTempDir();
    if (folder.empty()) return false;
    std::string out;
    for (size_t i = 0; i < records.size(); ++i) {
        const FileRightsRecord* r = records[i];
        // A null record is skipped but still uses up its index: with the second of three null, the
        // file holds record=0 and record=2.
        if (!r) continue;
        out += "record=" + std::to_string(i) + "\n";
        for (uint32_t id : r->userIds) out += "user@0@" + std::to_string(id) + "\n";
        for (uint32_t flag : r->flags) out += "flag@1@" + std::to_string(flag) + "\n";
        // A line break inside a limit would start a line of its own.
        for (std::string limit : r->timeLimits) {
            for (char& c : limit)
                if (c == '\n' || c == '\r') c = ' ';
            out += "limit@2@" + limit + "\n";
        }
    }
    return win::ReplaceFile(folder + kRightsResultFile, out, 0600);
}

}  // namespace sheetguard
