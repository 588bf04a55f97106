#pragma once
// The module's life: start-up and unload, the command group with its
// eighteen commands, the editor reactor that follows the working drawing's
// name, and the objects that live while the module is loaded.
#include <memory>
#include <string>
#include <vector>

#include "cad/database.h"

namespace folio {

inline constexpr const char* kCommandGroup = "TOLVAR";
inline constexpr const char* kR14ReviewRefusal = "对不起，设校审中心暂不支持AutoCAD R14！";

// Module-wide values of one load.
struct ModuleState {
    std::string modulePath;          // the module file itself
    std::string currentDrawingName;  // the working drawing last opened or saved
    // The objects ZADD puts on a bookshelf, until the shelf dialog or the
    // next command that clears it takes them.
    std::unique_ptr<cad::Database> moduleTempDb;
};
ModuleState& State();

// The module's folder with its trailing '/'; "" when the module path is not known.
std::string ModuleFolder();

// One command of the group: its name (global = local), the text its log
// names it by, the right the frame asks for (0: none) and the refusal.
struct CommandSpec {
    const char* name;
    const char* logTitle;
    int right;
    const char* refusal;
    bool review;  // a check/review command (the R14 build refuses them)
    bool xref;    // a reference tool (only the 2000 build has them)
    void (*handler)();
};
// The eighteen commands in the order they are registered, FILESTAMP last.
const std::vector<CommandSpec>& CommandTable();
const CommandSpec* FindCommand(const std::string& name);

void InitApplication();
void UnloadApplication();
// The reactor's routine: a name for the working drawing only.
void OnDrawingNamed(const cad::Database* db, const std::string& fileName);

}  // namespace folio
