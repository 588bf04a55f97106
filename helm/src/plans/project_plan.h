#pragma once
// A project's plan, one design phase at a time: the summary row, the work
// tasks with their dates, the checks a task list passes before it is stored,
// and the template files that keep a task list without its dates. Each
// statement opens a connection of its own for the call; every value is bound.
#include <string>
#include <string_view>
#include <vector>

#include "dbops/sql/row_guard.h"
#include "win/datetime.h"

namespace helm {

struct PlanPhase {
    int id = -1;
    std::string name;
};

struct PlanSummary {
    std::string qualityGoal;
    std::string technique;  // "|" and the label of each ticked means
    std::string examinator;
    std::string remarks;
    int notifyDays = 2;
};

// The cells of one task row as the grid holds them: name, start, end,
// specialties, leaders, remarks (the grid's columns 1 to 6).
struct PlanRow {
    std::string name, start, end, spec, leader, remarks;
};

// A message the checks show: the text and how it is shown.
struct PlanMessage {
    enum Kind {
        Exclamation,  // the plan dialog's caption, exclamation icon
        Plain,        // the program's title as caption, no icon
        YearStop,     // the plan dialog's caption, stop icon
    };
    std::string text;
    Kind kind = Exclamation;
    friend bool operator==(const PlanMessage&, const PlanMessage&) = default;
};

inline constexpr const char* kPlanYearMessage = "年份不能小于1970或大于2039!";

// ---- dates and names of the grid ----

// "%d-%d-%d".
std::string PlanDateText(const win::DateTime& day);
enum class PlanDate { Empty, Ok, BadYear, Invalid };
// The year before the first "-", the month between the first and the last,
// the day after the last, at 00:00:00; years 1970 to 2038 only.
PlanDate ReadPlanDate(std::string_view text, win::DateTime& day);
// Whole days from one day to another (negative when to is earlier).
int PlanDaysBetween(const win::DateTime& from, const win::DateTime& to);
// Cut at each separator, every piece without surrounding white space; an
// empty piece is kept except after the last separator.
std::vector<std::string> SplitPlanNames(std::string_view text, char separator = ',');

// The checks of a task list before it is stored or exported, in the order a
// user meets them; the messages shown go to shown. true when every row passes.
bool CheckPlanRows(const std::vector<PlanRow>& rows, std::vector<PlanMessage>& shown);

// ---- the database ----

// The phase of the project's first task in phase order; -1 when it has none
// or the query fails.
int FirstPlannedPhase(int projectId);
// The phases in id order; false when the query fails.
bool ReadPlanPhases(std::vector<PlanPhase>& phases);
// The id of the phase of exactly that name; -1 when there is none.
int PlanPhaseId(const std::string& name);
// The phase's name; false when there is none or the query fails.
bool PlanPhaseName(int phaseId, std::string& name);

// Number, name and the leader's first name of the project; false when a
// query fails.
bool ReadPlanProject(int projectId, std::string& number, std::string& name, std::string& leader);

// 1 with summary filled, 0 without a row, -1 when the query fails.
int ReadPlanSummary(int projectId, int phaseId, PlanSummary& summary);
// What a write of the plan dialog answers.
enum class PlanWrite { Done, Failed, Changed /* another workstation changed it since it was loaded */ };
// The phase's summary and its tasks as the plan dialog shows them, read
// before the dialog reads them; a write must still find them so. Empty
// (nothing to compare) when they cannot be read.
dbops::LoadedRecord PlanSummaryAsLoaded(int projectId, int phaseId);
dbops::LoadedRecord PlanTasksAsLoaded(int projectId, int phaseId);

// The summary and the tasks of the phase, in one transaction.
bool DeletePhasePlan(int projectId, int phaseId);

// The phase's tasks in stored order, the dates as PlanDateText writes them.
bool ReadPlanTasks(int projectId, int phaseId, std::vector<PlanRow>& rows);
// The part of a plan save whose write failed.
enum class PlanPart { None, Summary, Tasks };
// One save of the phase plan, all or nothing, in one transaction: the
// summary when given (the row of (project, phase) updated or inserted) and
// the phase's tasks replaced by rows (which have passed CheckPlanRows), when
// both are still as loaded (which then hold what was stored); otherwise the
// earlier plan stays whole. failed names the part whose write failed.
PlanWrite SavePhasePlan(int projectId, int phaseId, const PlanSummary* summary, dbops::LoadedRecord& summaryLoaded,
                        const std::vector<PlanRow>& rows, dbops::LoadedRecord& tasksLoaded, PlanPart& failed);

// What the chart draws of one stored task: the start (the end without one)
// and the end as PlanDateText writes them.
struct PlanChartRecord {
    int phaseId = -1;
    std::string name, start, end;
};
bool ReadPlanChartRecords(int projectId, int phaseId, std::vector<PlanChartRecord>& records);

// First names of the project's members who lead one of the specialities in
// a work stage marked as leading; false when the query fails.
bool ReadSpecialtyLeaders(int projectId, const std::vector<std::string>& specialties,
                          std::vector<std::string>& firstNames);
// The first user id of that first name; -1 when there is none.
int PlanUserIdByName(const std::string& firstName);
// Of the names, those that name a user (or a speciality), in their order.
std::vector<std::string> KnownUserNames(const std::vector<std::string>& names);
std::vector<std::string> KnownSpecialtyNames(const std::vector<std::string>& names);

// ---- template files ----

struct PlanTemplateTask {
    std::string name, leader, remarks, spec;
    int period = 0;
};
// The rows as a template: one section "Work%d" per row with Design_Task,
// Period (days from start to end; 0 without a start), TASK_LEADER, Remarks
// and TASK_SPEC, each cell on one line (a run of line breaks becomes a
// blank). Bad years read on the way go to shown. false when the file cannot
// be written.
bool WritePlanTemplate(const std::string& path, const std::vector<PlanRow>& rows,
                       std::vector<PlanMessage>& shown);
// The most days a template's Period may hold: from the first to the last
// day the plan's dates take (1970-01-01 to 2038-12-31).
int MaxPlanPeriod();
// The sections "Work1" .. "Work<n>" of a template of n sections (a missing
// one gives an empty task); false when the file cannot be read or a Period
// lies outside 0 .. MaxPlanPeriod() (tasks then empty).
bool ReadPlanTemplate(const std::string& path, std::vector<PlanTemplateTask>& tasks);

}  // namespace helm
