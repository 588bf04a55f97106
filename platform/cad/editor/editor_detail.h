#pragma once
// What the editor's files share: the rules for typed answers and the entities of a space.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/database.h"

namespace cad::detail {

// An answer that the editor takes as Enter: an empty line or blanks, as the
// space bar ends input on the command line.
bool isBlank(const std::string& s);

bool parseNumber(std::string_view s, double& out);

// "x,y[,z]", "@dx,dy[,dz]" (from the last point) or "@d<a" (polar, degrees).
bool parsePoint(std::string_view text, const Point3d& last, Point3d& out);

// The entities of a block that are not erased, in drawing order.
std::vector<ObjectId> spaceEntities(const Database& db, const BlockTableRecord* block);
// The same with the entities kept as read (an ellipse, a dimension): what a
// pick, a window and ALL can take.
std::vector<ObjectId> drawnEntities(const Database& db, const BlockTableRecord* block);

}  // namespace cad::detail

namespace cad {
class Editor;
}

namespace cad::detail {

// The commands on external references, clip boundaries and layouts.
void registerReferenceCommands(Editor& ed);
// The drafting commands, one file each: LINE, PLINE, RECTANG, CIRCLE, ARC;
// TEXT, DTEXT, MTEXT, ATTDEF; MOVE, U, UNDO; ZOOM, PAN; LAYER; QUIT, EXIT, HELP.
void registerDrawCommands(Editor& ed);
void registerTextCommands(Editor& ed);
void registerModifyCommands(Editor& ed);
void registerViewCommands(Editor& ed);
void registerLayerCommands(Editor& ed);
void registerSessionCommands(Editor& ed);
// A host command of the drafting families, and a short name for one (it
// runs the command's function under its own name, with its flags).
void addDraftCommand(Editor& ed, const char* name, std::function<int()> fn, int flags = 0);
void addDraftAlias(Editor& ed, const char* alias, const char* target);
// The result of a prompt whose answer a command cannot go on without: Enter
// ends the command as a cancel does, a keyword where none is offered fails.
int required(int promptResult);

// U and UNDO are no steps of undo themselves.
bool isUndoCommand(std::string_view globalName);

// The host commands that change the drawing only by erasing entities and
// bringing them back (a write-block, oops): the database tells the window
// index of that itself, so it outlives them.
bool keepsWindowIndex(std::string_view globalName);

// A name a user may give a table record: not empty, not one of the records
// the host keeps for itself ("*Active" and the like start with "*"), and none
// of the characters that would break a name list or a wildcard match.
bool validRecordName(const std::string& name);

}  // namespace cad::detail
