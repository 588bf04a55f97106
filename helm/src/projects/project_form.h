#pragma once
// A project as the project dialog types it: the checks of its fields in the
// dialog's order with their messages, and the add or change of its rows with
// the project log entries. Each call opens a connection of its own.
#include <optional>
#include <string>
#include <vector>

#include "dbops/sql/row_guard.h"
#include "projects/project_members.h"
#include "win/datetime.h"

namespace helm {

// What the project dialog shows of a project and writes back. An unset
// column (NULL) is an empty text or no number, shown as an empty box.
struct ProjectFields {
    std::string number, childNumber, name, builderUnit;
    std::string typeName, leaderName, baseTypeName, structName;
    std::string marks = "0000000";           // one '1'/'0' per document flag
    // A new project has none of these until the user types them.
    std::string received, outstanding;  // in ten thousand yuan
    std::optional<int> upLevels, downLevels;
    std::optional<float> upFloor, downFloor, upArea, downArea;
    win::DateTime begin;
    int status = 0;
};

struct ProjectForm : ProjectFields {
    // The project's row as it was loaded, which a change must still find.
    dbops::LoadedRows loaded;
    // The fields as the dialog showed them after the load or the last save:
    // a change writes only the columns whose field differs from these.
    ProjectFields shown;
};

// Where the project goes and how it is stored.
struct ProjectPlace {
    bool modify = false;
    int projectId = 0;   // modify: the project changed
    bool child = false;  // the tree has a selection: the name is checked among its children
    int treeProject = 0;  // the selected tree project (the parent of a new one)
    int storageServer = -1;
    bool writeChildNumber = false;
    int creator = 0;
    // modify: the members written with the project's row, all or nothing.
    const ProjectMembersSave* members = nullptr;
};

// A change of the project and its members refused, or a new project undone
// because its title block could not be made: the texts say that neither was
// stored.
inline constexpr const char* kProjectNotStored = "项目信息和任务安排都没有保存。";
// A new project left without its title block stays when another workstation
// made it one meanwhile (RollBackNewProject 0).
inline constexpr const char* kProjectKeptText = "其他工作站已为该项目建立了项目图签，项目已保留。";

// What the dialog shows when a save is refused; an empty text shows nothing.
struct FormRefusal {
    std::string text, caption;
    bool changedElsewhere = false;  // refused over another workstation's change
};

// Checks the form (its texts trimmed in place) and adds or changes the
// project: its id, or -1 with the refusal. A change is refused (with
// kRecordChanged) when another workstation has changed the project, or the
// members the change writes, since the form loaded them; a change that is
// stored becomes what the form (and the members' record) loaded.
int SaveProjectForm(ProjectForm& form, const ProjectPlace& place, FormRefusal& refusal);

// Reads the project into the form (the names of its type, leader, base type
// and structure form); 1, -1 on failure.
int LoadProjectForm(int projectId, bool withChildNumber, ProjectForm& form);

// A single-precision height or area as its box shows it: the digits a float
// holds (9.9, not the 9.89999961853027 of its double), so that a value read
// back from the box is the one loaded.
double SizeAsShown(float v);

// The title-block dialog stores the project's sub-item number too: the form
// takes what it stored as loaded, so its own next save is not refused.
void AdoptStoredChildNumber(int projectId, ProjectForm& form);

// Copies another project's number, child number, name, builder unit and the
// names of its leader, type, base type and structure form into the form
// (fees, sizes and flags stay): getProject's result (1 copied).
int CopyProjectForm(int projectId, ProjectForm& form);

// Undoes an add whose title block was not saved or whose members could not be
// written: the project's rows, its assignments and the log rows the add wrote
// (logIds), all or nothing. As rollAddPrjData: 1 undone, 0 kept because
// another workstation stored the project's title block meanwhile, -1 failed.
int RollBackNewProject(int projectId, const std::vector<int>& logIds);
// The creator's default function rights on a confirmed project.
void SetDefaultProjectRights(int projectId);
// The name of the top project of the tree project's hierarchy (the tree
// project itself when it is at the top; the typed name when there is no tree
// project) appended to root; false on failure.
bool TopProjectName(int treeProject, const std::string& name, std::string& root);


}  // namespace helm
