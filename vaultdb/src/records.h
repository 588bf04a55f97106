#pragma once
// The exports' records made from the operations' records (and a project
// record's input field back), field by field.
#include <vector>

#include "dbops/org/assignments.h"
#include "dbops/org/lists.h"
#include "dbops/projects/records.h"
#include "dbops/rights/roles.h"
#include "dbops/rights/tree.h"
#include "dbops/templates/stamp_templates.h"
#include "vaultdb_exports.h"

namespace vaultdb {

inline IdNameItem ToExport(const dbops::IdNameItem& r) { return {r.id, r.name}; }
inline UserNameItem ToExport(const dbops::UserNameItem& r) { return {r.userid, r.firstname}; }
inline RightInfo ToExport(const dbops::RightInfo& r) { return {r.id, r.name, r.remark, r.pid}; }
inline RoleInfo ToExport(const dbops::RoleInfo& r) { return {r.id, r.name, r.remark}; }
inline GroupInfo ToExport(const dbops::GroupInfo& r) { return {r.id, r.name, r.remark}; }
inline StampTemplateItem ToExport(const dbops::StampTemplateItem& r) {
    return {r.sid, r.sname, r.tag, r.pid, r.sfid};
}
inline AssignInfo ToExport(const dbops::AssignInfo& r) {
    return {r.pid, r.userid, r.wid, r.specialty, r.remark};
}
inline ProjectInfo ToExport(const dbops::ProjectInfo& r) {
    return {r.id,      r.name,      r.builderunit, r.PrjNumber,  r.PStatus,
            r.BeginTime, r.Manager, r.organizer,   r.type,       r.basetype,
            r.structtype, r.marks,  r.prjChildNumber};
}

// Appends the rows to the caller's list as the exports' records.
template <class Out, class In>
void AppendExported(std::vector<Out>& target, const std::vector<In>& rows) {
    target.reserve(target.size() + rows.size());
    for (const In& r : rows) target.push_back(ToExport(r));
}

}  // namespace vaultdb
