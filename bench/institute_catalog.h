#pragma once
// An institute's catalog grown over the years, generated in the engine
// itself: projects with their levels, and drawings spread over them in turn,
// each with its attribute row, the contents left out.
#include <string>

#include "testing/system_catalog.h"

namespace benchdata {

// The numbers 1..n as rows of the column i, in each engine's words.
inline std::string Numbers(zt::EngineKind kind, int n) {
    const std::string count = std::to_string(n);
    return kind == zt::EngineKind::Sqlite
               ? "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + count + ") "
               : "WITH n(i) AS (SELECT generate_series(1, " + count + ")) ";
}

// Projects firstProject .. firstProject + projects - 1 and drawings
// firstDrawing .. firstDrawing + drawings - 1 over them.
inline void FillInstitute(const zt::SystemCatalog& c, int projects, int drawings, int firstProject = 1,
                          int firstDrawing = 1) {
    const zt::EngineKind kind = c.kind();
    const std::string count = std::to_string(projects), pid = "i % " + count + " + " + std::to_string(firstProject),
                      fid = "i + " + std::to_string(firstDrawing - 1), id = "i + " + std::to_string(firstProject - 1);
    c.execRaw(Numbers(kind, projects) +
              "INSERT INTO projects (id, name, prjnumber, pstatus, manager, begintime) "
              "SELECT " + id + ", 'project ' || i, 'N' || i, 0, 1, CURRENT_TIMESTAMP FROM n");
    c.execRaw(Numbers(kind, projects) + "INSERT INTO project_levels (ccode, pcode, name) SELECT " + id +
              ", 0, 'p' FROM n");
    c.execRaw(Numbers(kind, drawings) + "INSERT INTO drfiles (fid, name, fileext, pid, lastversion) SELECT " + fid +
              ", 'drawing ' || i, 'dxf', " + pid + ", 1 FROM n");
    c.execRaw(Numbers(kind, drawings) + "INSERT INTO drattributes (fid, sid, pid) SELECT " + fid + ", 1, " + pid +
              " FROM n");
}

}  // namespace benchdata
