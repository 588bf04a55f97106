// Title-block template data for the CAD modules.
#include <algorithm>
#include <cstdio>

#include "dbops/drawings/store.h"
#include "dbops/settings/registry.h"
#include "dbops/settings/workstation.h"
#include "dbops/templates/stamp_templates.h"
#include "dbops/text/trims.h"
#include "dbops/templates/frame_values.h"
#include "dbops/users/login.h"
#include "library.h"
#include "win/files.h"

using vaultdb::Guard;
using vaultdb::Shared;

// Replaces the attributes in frame with those of the project and uses work as scratch, so it ends
// up holding the last attribute. A negative specialty counts as 0. Without a connection the call
// returns before the clear, and frame keeps its content.
VAULTDB_EXPORT int GetAttributes(int projectId, vaultdb::CheckinFrameRecord& frame,
                                 vaultdb::StampAttrItem& work) {
    return Guard(0, [&] {
        const int specialty = std::max(0, dbops::ReadSpecialtyId());
        auto c = Shared();
        if (!c.ok()) return 0;
        const int user = dbops::ReadUID(c);
        dbops::ProjectFrame f;
        const int r = dbops::FillProjectFrame(c, projectId, specialty, user, f);
        frame.attrs.clear();
        for (const auto& a : f.attrs) {
            work = {a.aid, a.handle, a.required, a.name, a.value};
            frame.attrs.push_back(work);
        }
        // pid, sid and note2 are set only when the frame is marked named; otherwise the caller's
        // earlier values stay.
        if (f.named) {
            frame.pid = projectId;
            frame.sid = f.sid;
            frame.note2 = f.shownName;
        }
        return r;
    });
}

VAULTDB_EXPORT bool readDwgBox(const char* path, double box[4], int extra[2]) {
    return Guard(true, [&] {
        // true reports failure here, the reverse of readFileFromSTFiles.
        if (!path || !box) return true;
        // Read only as a regular file, opened without blocking.
        win::InputFile file(path);
        std::FILE* f = file.ok() ? ::fdopen(file.fd(), "r") : nullptr;
        if (!f) return true;
        // From here the stream owns the descriptor and fclose closes it; without the release both
        // would lay claim to it. It comes after the null check so that a failed fdopen leaves the
        // descriptor with file.
        file.release();
        long fifth = 0, sixth = 0;
        const int n = std::fscanf(f, "%lf %lf %lf %lf %ld %ld", &box[0], &box[1], &box[2], &box[3], &fifth, &sixth);
        std::fclose(f);
        if (!extra) return false;
        // The last two numbers are stored crosswise: a file with 0 0 420 297 3 2 gives extra {2,
        // 3}, and one that stops after the 3 gives {1, 3}.
        if (n >= 6) {
            extra[0] = static_cast<int>(sixth);
            extra[1] = static_cast<int>(fifth);
            return false;
        }
        if (n == 5) {
            extra[0] = 1;
            extra[1] = static_cast<int>(fifth);
            return false;
        }
        return true;
    });
}

VAULTDB_EXPORT int GetCellAttributeName(std::string attributeName, std::vector<std::string>& names) {
    return Guard(0, [&] {
        const int specialty = std::max(0, dbops::ReadSpecialtyId());
        auto c = dbops::Conn::PerCall();
        if (!c.ok()) return 0;
        // Names are collected here first, so an empty or failed lookup leaves the caller's vector
        // alone.
        std::vector<std::string> found;
        if (dbops::ReadSpecialtyAttrNames(c, dbops::TrimWhiteSpace(attributeName), specialty, false, found) <= 0)
            return 0;
        names.insert(names.end(), found.begin(), found.end());
        return 1;
    });
}

VAULTDB_EXPORT int GetStconfig(std::vector<unsigned>& values, int templateId, int drawingFlag) {
    return Guard(0, [&] {
        auto c = dbops::Conn::PerCall();
        if (!c.ok()) return 0;
        dbops::TemplatePlacement p;
        const int r = dbops::ReadTemplatePlacement(c, templateId, drawingFlag, p);
        if (r < 0) return 0;
        // A result of 0 gives a default set and still counts as success. The set has six values,
        // while a placement that was read adds seven, with position last.
        if (r == 0) {
            values.insert(values.end(), {2500u, 1000u, 1000u, 1000u, 100u, 0u});
            return 1;
        }
        for (int v : {p.left, p.right, p.top, p.bottom, p.inside, p.outside, p.position})
            values.push_back(static_cast<unsigned>(v));
        return 1;
    });
}

VAULTDB_EXPORT int GetRefCompanyName(std::string& names, int projectId) {
    return Guard(-1, [&] {
        auto c = Shared();
        return c.ok() ? dbops::ReadInstituteNames(c, projectId, names) : -1;
    });
}

VAULTDB_EXPORT bool readFileFromSTFiles(int templateId, int sizeIndex, int sequence) {
    return Guard(false, [&] {
        auto c = dbops::Conn::PerCall();
        if (!c.ok()) return false;
        int sfid = 0;
        if (dbops::ReadTemplateSfid(c, templateId, sfid) != 1) return false;
        std::string folder;
        // The folder is joined to the file name without a separator, so it has to come back with
        // one at its end.
        if (dbops::GetZTempPath(500, folder) == 0) return false;
        const char* kinds[4] = {"S", "S", "L", "L"};
        // Writes four files in turn. For template 7, sequence 2 and sizeIndex 1 they are
        // _TSEAS_7_2_1.stp, _TSEAS_7_2_1.pt and the same two with L for S. The order of kinds has
        // to follow the values of TemplateFilePart, as part is cast to it. A failed part ends the
        // loop, but files already written stay.
        for (int part = 0; part < 4; ++part) {
            char name[128];
            std::snprintf(name, sizeof name, "_TSEA%s_%d_%d_%d.%s", kinds[part], templateId, sequence, sizeIndex,
                          part % 2 == 0 ? "stp" : "pt");
            const std::string column =
                dbops::TemplateFileColumn(static_cast<dbops::TemplateFilePart>(part), sizeIndex);
            if (column.empty() ||
                !dbops::LoadBlobToFile(c.db(), "stfiles", "id", column, sfid, folder + name))
                return false;
        }
        return true;
    });
}
