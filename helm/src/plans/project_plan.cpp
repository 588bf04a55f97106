// The plan's statements: phases, the project's head data, the summary row,
// the task rows and the lookups of the task pickers and the template reader.
#include "plans/project_plan.h"

#include <functional>

#include "dbops/sql/conn.h"
#include "dbops/sql/row_guard.h"
#include "dbops/sql/statements.h"

namespace helm {

using dbops::Conn;
namespace stmt = dbops::stmt;

namespace {

// A column may come back as a date or as something else; only a real date is formatted by
// PlanDateText, any other value is passed on as its text, unchecked.
std::string dayOf(const adodb::Variant& v) {
    if (v.vt() == adodb::VT_DATE) return PlanDateText(v.AsDate());
    return stmt::Text(v);
}

// A cell that holds no valid date stores NULL.
adodb::Variant dateParam(const std::string& cell) {
    win::DateTime day;
    // A readable date with a year out of range also ends up as NULL: "2040-1-1" gives BadYear, not
    // Ok.
    return ReadPlanDate(cell, day) == PlanDate::Ok ? adodb::Variant::Date(day) : adodb::Variant::Null();
}

// The first row's number; -1 without a row or when the query fails.
int firstNumber(const char* sql, const adodb::Params& params) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    adodb::Variant v;
    // No row and a failed query both end here, so callers of firstNumber can't tell the two apart.
    if (stmt::FirstValue(c, sql, params, v) != 1) return -1;
    return stmt::IntOf(v);
}

}  // namespace

int FirstPlannedPhase(int projectId) {
    return firstNumber("SELECT dpid FROM plan_details WHERE id = ? ORDER BY dpid ASC", {projectId});
}

bool ReadPlanPhases(std::vector<PlanPhase>& phases) {
    // Cleared before anything can fail, so a false return leaves an empty list and not the earlier
    // phases.
    phases.clear();
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    auto rows = stmt::Rows(c, "SELECT dpid, phase_name FROM design_phase ORDER BY dpid ASC", {}, 2);
    // Only a failed query stops here; a table without rows passes and gives true with no phases.
    if (!rows) return false;
    for (const stmt::Row& r : *rows) phases.push_back({stmt::IntOf(r[0]), stmt::Text(r[1])});
    return true;
}

int PlanPhaseId(const std::string& name) {
    return firstNumber("SELECT dpid FROM design_phase WHERE phase_name = ?", {name});
}

bool PlanPhaseName(int phaseId, std::string& name) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    adodb::Variant v;
    // name is assigned only after this test, so the caller's text survives a false return.
    if (stmt::FirstValue(c, "SELECT phase_name FROM design_phase WHERE dpid = ?", {phaseId}, v) != 1) return false;
    name = stmt::Text(v);
    return true;
}

bool ReadPlanProject(int projectId, std::string& number, std::string& name, std::string& leader) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    auto rows = stmt::Rows(c, "SELECT name, prjnumber, organizer FROM projects WHERE id = ?", {projectId}, 3);
    if (!rows) return false;
    // An unknown project still answers true and leaves the three texts as the caller passed them;
    // true alone does not prove that the project exists.
    if (rows->empty()) return true;
    const stmt::Row& r = rows->front();
    name = stmt::Text(r[0]);
    number = stmt::Text(r[1]);
    adodb::Variant first;
    // organizer holds a user id, so the first name takes a second query. Below zero is a failure;
    // zero means no such user, and leader then keeps the caller's value.
    const int found =
        stmt::FirstValue(c, "SELECT firstname FROM users WHERE userid = ?", {stmt::IntOf(r[2])}, first);
    if (found < 0) return false;
    if (found == 1) leader = stmt::Text(first);
    return true;
}

int ReadPlanSummary(int projectId, int phaseId, PlanSummary& summary) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    auto rows = stmt::Rows(c,
                           "SELECT quality_goal, technique, examinator, remarks, notify_date FROM plan_summary "
                           "WHERE id = ? AND dpid = ?",
                           {projectId, phaseId}, 5);
    if (!rows) return -1;
    // summary is untouched here, so a fresh PlanSummary keeps its defaults for a phase without a
    // stored row.
    if (rows->empty()) return 0;
    const stmt::Row& r = rows->front();
    summary.qualityGoal = stmt::Text(r[0]);
    summary.technique = stmt::Text(r[1]);
    summary.examinator = stmt::Text(r[2]);
    summary.remarks = stmt::Text(r[3]);
    // NULL and blank text both leave notifyDays at what the caller passed, which is 2 in a fresh
    // PlanSummary; converting them would lose that default.
    if (!r[4].IsNull() && !stmt::Text(r[4]).empty()) summary.notifyDays = stmt::IntOf(r[4]);
    return 1;
}

namespace {

// Hands the loaded record and the write to WriteAndAdvance and translates its answer for the
// dialog. loaded is not const: after Done, SavePhasePlan takes the new state of both parts from
// it.
PlanWrite planWrite(dbops::LoadedRecord& loaded, const std::function<bool(Conn&)>& write) {
    Conn c = Conn::PerCall();
    switch (dbops::WriteAndAdvance(c, loaded, write)) {
    case dbops::RowCheck::Unchanged: return PlanWrite::Done;
    case dbops::RowCheck::Changed: return PlanWrite::Changed;
    case dbops::RowCheck::Failed: break;
    }
    return PlanWrite::Failed;
}

}  // namespace

// Selects the same five columns as ReadPlanSummary, so a change to any field the dialog shows
// counts as a change. A column added to one query belongs in the other too, with the count raised.
dbops::LoadedRecord PlanSummaryAsLoaded(int projectId, int phaseId) {
    Conn c = Conn::PerCall();
    return dbops::RecordAsLoaded(c, {dbops::RowsRead("SELECT quality_goal, technique, examinator, remarks, notify_date "
                                                     "FROM plan_summary WHERE id = ? AND dpid = ?",
                                                     {projectId, phaseId}, 5)});
}

// Sorted by every selected column, so the same set of tasks gives the same record whatever order
// the database returns them in; without that, a mere reordering could look like a change. period
// is left out because writeTasks derives it from the two dates.
dbops::LoadedRecord PlanTasksAsLoaded(int projectId, int phaseId) {
    Conn c = Conn::PerCall();
    return dbops::RecordAsLoaded(c, {dbops::RowsRead("SELECT design_task, start_date, end_date, task_spec, task_leader, "
                                                     "remarks FROM plan_details WHERE id = ? AND dpid = ? ORDER BY "
                                                     "design_task, start_date, end_date, task_spec, task_leader, remarks",
                                                     {projectId, phaseId}, 6)});
}

namespace {

// Works on the caller's connection instead of opening one, which keeps it inside the transaction
// of the save. The lookup decides the statement: 1 updates, 0 inserts, and a negative answer fails
// the save rather than risk a second row.
bool writeSummary(Conn& c, int projectId, int phaseId, const PlanSummary& s) {
    const int exists = stmt::AnyRow(c, "SELECT id FROM plan_summary WHERE id = ? AND dpid = ?", {projectId, phaseId});
    if (exists < 0) return false;
    if (exists == 1)
        return stmt::Run(c,
                         "UPDATE plan_summary SET technique = ?, quality_goal = ?, examinator = ?, remarks = ?, "
                         "notify_date = ? WHERE id = ? AND dpid = ?",
                         {s.technique, s.qualityGoal, s.examinator, s.remarks, s.notifyDays, projectId, phaseId});
    return stmt::Run(c,
                     "INSERT INTO plan_summary (id, dpid, technique, quality_goal, examinator, remarks, notify_date) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)",
                     {projectId, phaseId, s.technique, s.qualityGoal, s.examinator, s.remarks, s.notifyDays});
}

}  // namespace

// Takes no loaded record, so unlike SavePhasePlan it deletes whatever the phase holds at that
// moment. commit is reached only after both deletes have succeeded; each earlier return leaves the
// transaction uncommitted.
bool DeletePhasePlan(int projectId, int phaseId) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    stmt::Transaction t(c);
    if (!t.begun()) return false;
    if (!stmt::Run(c, "DELETE FROM plan_summary WHERE id = ? AND dpid = ?", {projectId, phaseId})) return false;
    if (!stmt::Run(c, "DELETE FROM plan_details WHERE id = ? AND dpid = ?", {projectId, phaseId})) return false;
    return t.commit();
}

bool ReadPlanTasks(int projectId, int phaseId, std::vector<PlanRow>& out) {
    out.clear();
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    auto rows = stmt::Rows(c,
                           "SELECT design_task, start_date, end_date, task_spec, task_leader, remarks "
                           "FROM plan_details WHERE id = ? AND dpid = ?",
                           {projectId, phaseId}, 6);
    if (!rows) return false;
    // PlanRow is filled by position, so the order of the selected columns has to follow the order
    // of its fields.
    for (const stmt::Row& r : *rows)
        out.push_back({stmt::Text(r[0]), dayOf(r[1]), dayOf(r[2]), stmt::Text(r[3]), stmt::Text(r[4]),
                       stmt::Text(r[5])});
    return true;
}

namespace {

bool writeTasks(Conn& c, int projectId, int phaseId, const std::vector<PlanRow>& rows) {
    // Clearing the phase first is what makes tasks removed from the grid disappear; the loop below
    // only adds or updates.
    if (!stmt::Run(c, "DELETE FROM plan_details WHERE id = ? AND dpid = ?", {projectId, phaseId})) return false;
    for (const PlanRow& r : rows) {
        const adodb::Variant start = dateParam(r.start);
        const adodb::Variant end = dateParam(r.end);
        // Both nulls are tested before AsDate is called. With either date absent the period is 0;
        // from 2024-3-1 to 2024-3-5 it is 4.
        const int period = start.IsNull() || end.IsNull() ? 0 : PlanDaysBetween(start.AsDate(), end.AsDate());
        // After the delete above, a match can only be a row this loop has just written. For the
        // names A, B, A the third row updates the first, so two rows are stored and the later A
        // wins.
        const int exists = stmt::AnyRow(c, "SELECT id FROM plan_details WHERE id = ? AND dpid = ? AND design_task = ?",
                                        {projectId, phaseId, r.name});
        if (exists < 0) return false;
        const bool ok =
            exists == 1
                ? stmt::Run(c,
                            "UPDATE plan_details SET design_task = ?, start_date = ?, end_date = ?, period = ?, "
                            "task_spec = ?, task_leader = ?, remarks = ? WHERE id = ? AND dpid = ? AND design_task = ?",
                            {r.name, start, end, period, r.spec, r.leader, r.remarks, projectId, phaseId, r.name})
                : stmt::Run(c,
                            "INSERT INTO plan_details (id, dpid, design_task, start_date, end_date, period, "
                            "task_spec, task_leader, remarks) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            {projectId, phaseId, r.name, start, end, period, r.spec, r.leader, r.remarks});
        if (!ok) return false;
    }
    return true;
}

}  // namespace

PlanWrite SavePhasePlan(int projectId, int phaseId, const PlanSummary* summary, dbops::LoadedRecord& summaryLoaded,
                        const std::vector<PlanRow>& rows, dbops::LoadedRecord& tasksLoaded, PlanPart& failed) {
    // Stays None unless one of the two writers fails, so a refusal because of a change, or a
    // failure outside them, names no part.
    failed = PlanPart::None;
    // Both parts are checked and written in one transaction: a change another
    // workstation made to either refuses both.
    dbops::LoadedRecord record;
    // Counted before the records are joined, since it marks where the tasks begin afterwards.
    // Without a summary it is 0 and the whole record belongs to the tasks.
    const size_t summaryReads = summary ? summaryLoaded.size() : 0;
    if (summary) record = summaryLoaded;
    // The summary's entries go first and the tasks' after them; the split after the write relies
    // on this order.
    record.insert(record.end(), tasksLoaded.begin(), tasksLoaded.end());
    const PlanWrite stored = planWrite(record, [&](Conn& c) {
        // A null summary skips this part, so a save of tasks alone neither compares nor touches
        // the plan_summary row.
        if (summary && !writeSummary(c, projectId, phaseId, *summary)) {
            failed = PlanPart::Summary;
            return false;
        }
        if (!writeTasks(c, projectId, phaseId, rows)) {
            failed = PlanPart::Tasks;
            return false;
        }
        return true;
    });
    // On a refusal or failure both loaded records stay as the caller had them, so a repeated save
    // is still compared with what the dialog loaded.
    if (stored != PlanWrite::Done) return stored;
    // With one summary entry and one task entry the split falls at 1: entry 0 goes back to
    // summaryLoaded, entry 1 to tasksLoaded. The next save from the same dialog then compares with
    // what this one stored.
    const auto split = record.begin() + static_cast<long>(summaryReads);
    if (summary) summaryLoaded.assign(record.begin(), split);
    tasksLoaded.assign(split, record.end());
    return stored;
}

bool ReadPlanChartRecords(int projectId, int phaseId, std::vector<PlanChartRecord>& out) {
    out.clear();
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    auto rows = stmt::Rows(c, "SELECT dpid, design_task, start_date, end_date FROM plan_details WHERE id = ? AND dpid = ?",
                           {projectId, phaseId}, 4);
    if (!rows) return false;
    for (const stmt::Row& r : *rows) {
        // Worked out first because it also stands in for a missing start; such a task starts and
        // ends on the same day in the chart.
        const std::string end = dayOf(r[3]);
        out.push_back({stmt::IntOf(r[0]), stmt::Text(r[1]), r[2].IsNull() ? end : dayOf(r[2]), end});
    }
    return true;
}

bool ReadSpecialtyLeaders(int projectId, const std::vector<std::string>& specialties,
                          std::vector<std::string>& firstNames) {
    firstNames.clear();
    // No specialties means no leaders, which is a success. It must return here, because the
    // statement below would otherwise end in an empty IN list.
    if (specialties.empty()) return true;
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    std::string marks;
    adodb::Params params{projectId};
    for (const std::string& s : specialties) {
        // Only placeholders enter the statement's text, one per specialty, so three give "?, ?,
        // ?". The names are bound in the same order after projectId, whose placeholder comes
        // first.
        marks += marks.empty() ? "?" : ", ?";
        params.emplace_back(s);
    }
    // DISTINCT works on the first name: a member leading several of the specialties is listed
    // once, and so are two members who share a first name.
    auto rows = stmt::Rows(c,
                           "SELECT DISTINCT u.firstname FROM assign a, users u, wstage w, attributes t, specialities s "
                           "WHERE a.pid = ? AND a.userid = u.userid AND a.wid = w.id AND w.attrid = t.id "
                           "AND t.required = 13 AND a.specialty = s.id AND s.name IN (" + marks + ")",
                           params, 1);
    if (!rows) return false;
    for (const stmt::Row& r : *rows) firstNames.push_back(stmt::Text(r[0]));
    return true;
}

int PlanUserIdByName(const std::string& firstName) {
    // When several users share the first name, the sort makes the lowest id the answer each time.
    return firstNumber("SELECT userid FROM users WHERE firstname = ? ORDER BY userid", {firstName});
}

namespace {

// Looks the names up one by one over a single connection; sql must take exactly one parameter, the
// name. Order and repeated names are kept.
std::vector<std::string> knownNames(const char* sql, const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    Conn c = Conn::PerCall();
    // Without a connection the result is empty, the same as when no name is known.
    if (!c.ok()) return kept;
    for (const std::string& n : names)
        if (stmt::AnyRow(c, sql, {n}) == 1) kept.push_back(n);
    return kept;
}

}  // namespace

std::vector<std::string> KnownUserNames(const std::vector<std::string>& names) {
    // Only the existence of a row counts; the selected id is not used.
    return knownNames("SELECT userid FROM users WHERE firstname = ?", names);
}

std::vector<std::string> KnownSpecialtyNames(const std::vector<std::string>& names) {
    return knownNames("SELECT id FROM specialities WHERE name = ?", names);
}

}  // namespace helm
