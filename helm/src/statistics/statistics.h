#pragma once
// The statements of the statistics dialogs: projects with their drawing
// counts, a project's drawings and members, the output register's project
// blocks, the batch print records summed and listed, and the sheet prices.
// Every value is bound; rows come back as typed columns made into the texts
// the grids show. Each call opens a connection of its own.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "dbops/sql/row_guard.h"
#include "win/datetime.h"

namespace helm {

using StatRow = std::vector<std::string>;
using StatRows = std::vector<StatRow>;

// Every project whose manager is a user: id, "name/number", the creation day
// "yyyy.mm.dd", the manager's first name and the number of its files (every
// file, not only drawings). With inRange only projects created between the
// two days, each taken at midnight. false when the query fails.
bool GetProjectCountRows(bool inRange, const win::DateTime& from, const win::DateTime& to, StatRows& rows);

// The projects a user may pick: every project, or those he manages or
// organises, in the server's order. nullopt when the query fails.
std::optional<std::vector<unsigned>> GetStatProjectIds(bool allProjects, int userId);

// One entry of a tree or an indented list: depth 0 at the top.
struct TreeEntry {
    int id = 0;
    int depth = 0;
};
// Places items (id, parent) so that every item stands below its parent,
// whatever the order they come in. An item whose parent is not among them is
// at the top when topWithoutParent, else it is left out with what stands
// below it. Children keep their order, or the reverse with newestFirst.
std::vector<TreeEntry> ArrangeTree(const std::vector<std::pair<int, int>>& items, bool topWithoutParent,
                                   bool newestFirst);

// The drawing columns that may be switched on, in their order.
enum DrawingColumn {
    kColCreator,
    kColCreated,
    kColLastVersionDate,
    kColLastVersionUser,
    kColStage,
    kColArchived,
    kColElapsed,
    kColLastVersion,
    kColSpecialty,
    kDrawingColumnCount
};
using DrawingColumns = std::array<bool, kDrawingColumnCount>;
// The drawings of a project that have every related row: the file name
// ("," shown as "，", a trailing "_0" dropped, with its extension), then the
// switched-on columns. false when the query fails.
bool GetProjectDrawingRows(int projectId, const DrawingColumns& columns, StatRows& rows);

// The member rows of a project (first name, then the switched-on fields in
// the order login, specialty, project count, role, drawing count, project
// name), the members in the order of their first names. false when a lookup
// cannot be run.
struct MemberColumns {
    bool loginName = true, specialty = true, projectCount = false, role = true, drawingCount = true,
         allProjects = false;
};
bool GetProjectMemberRows(int projectId, const MemberColumns& columns, StatRows& rows);

// The register's block of one project: four rows of 26 texts.
inline constexpr int kRegisterColumns = 26;
using RegisterBlock = std::array<std::array<std::string, kRegisterColumns>, 4>;
struct RegisterProject {
    std::string name;
    RegisterBlock block;
};
// The blocks of the projects, in the server's order. false when the query fails.
bool GetRegisterProjects(const std::vector<unsigned>& ids, std::vector<RegisterProject>& out);
// The block of the project of that name; nullopt without such a project.
std::optional<RegisterBlock> GetRegisterBlockByName(const std::string& name);
// The names of the projects, in the server's order; nullopt on failure.
std::optional<std::vector<std::string>> GetProjectNames(const std::vector<unsigned>& ids);

// What the plot statistics are taken for.
enum class PlotKind { Project = 0, Specialty = 1, Department = 2, Person = 3 };
struct PlotQuery {
    PlotKind kind = PlotKind::Project;
    std::vector<int> ids;          // the ticked projects, specialties, departments or persons
    win::DateTime from, to;        // both days included
    std::vector<std::string> sizes;  // details: the sizes asked for ("A0" to "A4")
};
struct PlotSizeTotal {
    std::string size;  // the first two characters of the print size
    int records = 0;
    int sheets = 0;
};
// The print records of drawings in the period, summed by size. nullopt on failure.
std::optional<std::vector<PlotSizeTotal>> GetPlotSummary(const PlotQuery& q);

struct PlotFilter {
    std::string name, project, specialty;  // each "contains"; empty: no condition
};
struct PlotDetail {
    int fid = 0;
    std::string name, project, specialty;
    int sheets = 0;
    std::string size, drawingSize, user, printTime;
    double cost = 0;  // the price of one sheet of its size
};
// The records in the summary's scope with the chosen sizes, by file and then
// newest first. nullopt on failure.
std::optional<std::vector<PlotDetail>> GetPlotDetails(const PlotQuery& q, const PlotFilter& filter);

// The things a plot statistic can be taken for: id, parent (0 at the top)
// and text, in the order the tree lists them.
struct PlotCondition {
    int id = 0;
    int parent = 0;
    std::string text;
};
std::optional<std::vector<PlotCondition>> GetPlotConditions(PlotKind kind);

// The server's time now; nullopt on failure.
std::optional<win::DateTime> GetServerNow();

// The five sheet prices A0 to A4 by ID order; nullopt when they cannot be read.
std::optional<std::array<double, 5>> ReadPaperCosts();
// The prices as a dialog loads them to edit, with each size's row (A0 to
// A4) as read, for the save's check; nullopt when they cannot be read.
struct PaperCostsAsLoaded {
    std::array<double, 5> prices{};
    dbops::LoadedRecord rows;
};
std::optional<PaperCostsAsLoaded> LoadPaperCosts();
// Writes the prices of the sizes marked changed, all in one transaction
// that first checks those sizes' rows are as loaded: 1 when written (loaded
// then holds what was stored), 0 when the database cannot be opened, -1 when
// an update failed, -3 when another workstation changed one of those prices
// since (nothing is written but on 1).
int SavePaperCosts(const std::array<double, 5>& prices, const std::array<bool, 5>& changed,
                   PaperCostsAsLoaded& loaded);

}  // namespace helm
