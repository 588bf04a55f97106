/*
 * Builds the SQL that fills a catalog with four small projects and the rows that hang off them.
 * The statements are returned as text, in the order they are to be run; nothing is executed here.
 * File, source and template ids are computed from the project's id, so a test can work out which
 * rows belong to which project. The caller's list of archived projects decides one thing, whether
 * a project gets its drattributes row.
 */
#include "testing/project_seed.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace zt {
namespace {

std::string format(const char* pattern, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, pattern);
    // At most 511 characters and the ending NUL fit; a longer statement would be cut short without
    // an error, so keep each pattern well below that.
    std::vsnprintf(buf, sizeof buf, pattern, ap);
    va_end(ap);
    return buf;
}

}  // namespace

std::vector<std::string> ProjectSetSeed(const std::vector<int>& archived) {
    std::vector<std::string> out;
    // Paired by index with kSeedProjects: the second project gets pcode 5, the third 7, the first
    // and last 0.
    const int parents[] = {0, 5, 7, 0};
    for (int i = 0; i < 4; ++i) {
        const int id = kSeedProjects[i], parent = parents[i];
        // A project with id 5 gets file 500, source file 5000 and templates 50 and 51. The gaps
        // leave room for a second row, such as 501, without meeting the next project's ids.
        const int fid = id * 100, src = id * 1000;
        out.push_back(format("INSERT INTO projects (id, name) VALUES (%d, 'p%d')", id, id));
        out.push_back(format("INSERT INTO project_levels (ccode, pcode, name) VALUES (%d, %d, 'x')", id, parent));
        out.push_back(format("INSERT INTO assign (pid, userid, wid, specialty) VALUES (%d, 1, 1, 1)", id));
        out.push_back(format("INSERT INTO stemplates (sid, pid) VALUES (%d, %d), (%d, %d)", id * 10, id,
                             id * 10 + 1, id));
        out.push_back(format("INSERT INTO stattribute (sid, aid) VALUES (%d, 1), (%d, 1)", id * 10, id * 10 + 1));
        out.push_back(format("INSERT INTO doccatalogs (cid, pid, pcid) VALUES (%d, %d, 0)", id, id));
        out.push_back(format("INSERT INTO docfiles (fid, cid) VALUES (%d, %d)", id, id));
        out.push_back(format("INSERT INTO drtempfiles (id, pid) VALUES (%d, %d)", id, id));
        out.push_back(format("INSERT INTO project_account (id, pid) VALUES (1, %d)", id));
        out.push_back(format("INSERT INTO drfiles (fid, pid, srcfid) VALUES (%d, %d, %d)", fid, id, src));
        out.push_back(format("INSERT INTO drfilehistory (fid, version) VALUES (%d, 1)", fid));
        out.push_back(format("INSERT INTO drsrcfiles (id) VALUES (%d)", src));
        // Two references for each project: flag 0 points at the drfiles row, flag 1 at the
        // drsrcfiles row. With id 5 these are (500, 500, 0) and (501, 5000, 1).
        out.push_back(format("INSERT INTO drfilexref (id, fid, flag) VALUES (%d, %d, 0), (%d, %d, 1)", fid, fid,
                             fid + 1, src));
        out.push_back(format("INSERT INTO drxrefoptimize (id, fid, flag) VALUES (%d, %d, 0), (%d, %d, 1)", fid,
                             fid, fid + 1, src));
        out.push_back(format("INSERT INTO batchprnstat (fid, uid) VALUES (%d, 1)", fid));
        if (std::find(archived.begin(), archived.end(), id) != archived.end())
            out.push_back(format("INSERT INTO drattributes (fid, pid) VALUES (%d, %d)", fid, id));
        out.push_back(format("INSERT INTO auditxref (id, fid) VALUES (%d, %d)", id, fid));
        out.push_back(format("INSERT INTO auditrecord (id, auditxrefid) VALUES (%d, %d)", id, id));
        out.push_back(format("INSERT INTO relationxrefuser (id, fileid, fileflag) VALUES (%d, %d, 0)", id, id));
        out.push_back(format("INSERT INTO intermsg (id, pid) VALUES (%d, %d)", id, id));
        out.push_back(format("INSERT INTO intermsg_files (id, msgid) VALUES (%d, %d)", id, id));
        out.push_back(format("INSERT INTO intermsg_dests (id, msgid) VALUES (%d, %d)", id, id));
        out.push_back(format("INSERT INTO project_rights (pid, userid, funid) VALUES (%d, 1, 72)", id));
        out.push_back(format("INSERT INTO plan_summary (id, dpid) VALUES (%d, 1)", id));
        out.push_back(format("INSERT INTO plan_details (id, dpid, design_task) VALUES (%d, 1, 't')", id));
    }
    return out;
}

}  // namespace zt
