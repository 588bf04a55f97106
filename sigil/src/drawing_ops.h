#pragma once
// Operations on the working drawing as a whole: the record that ties it to
// its source drawing, its path variables, model-space extents, the frames
// copied outside the system, the layout tabs and the module's own saves.
#include <string>
#include <vector>

#include "cad/object.h"
#include "extents_box.h"

namespace cad {
class Database;
class Entity;
}  // namespace cad

namespace sigil {

// The source-drawing id of the working drawing; -1 when the dictionary, the
// record or its value is missing.
int ReadMotherId();
int ReadMotherId(const cad::Database& db);
// Writes the id into the database, making the dictionary when missing and
// replacing an earlier record.
void WriteMotherId(cad::Database& db, int id);

// DWGPREFIX followed by DWGNAME into path (260 characters at most): -1 when
// either cannot be read, 1 when the drawing was never saved, 0 otherwise.
int GetDwgPathVars(std::string& path);

// The extents of every entity of the database's model space: true on failure
// (the box untouched for an empty model space).
bool GetModelSpaceExtents(const cad::Database& db, ExtentsBox& box);
// Merges the entity's extents into the box, or sets the box from them when
// first; false when they cannot be had (after the internal-error message).
bool MergeEntityExtents(ExtentsBox& box, const cad::Entity& entity, bool first);

// Every further reference of a frame block that model space or the active
// layout already references once: highlighted, its block's id appended to
// list. The first reference met is unhighlighted.
void FindForeignFrames(std::vector<cad::ObjectId>& list);
// Removes the frame records whose block reference is gone; the rest keep
// their order.
void PruneFrameArray();

// The frame's box by its reference: true when the reference cannot be had
// (box untouched).
bool GetFrameExtentsById(ExtentsBox& box, cad::ObjectId blockRefId);
// "Model" while model space is current, else the active layout's name.
void GetActiveLayoutName(std::string& name);
// Switches the layout tab with command echo off.
void SetCurrentTab(const std::string& name);
// Saves the working drawing under path as the module's own save: true when
// the host saved it.
bool SaveWorkingDrawingAs(const std::string& path);
bool IsValidObjectId(cad::ObjectId id);

}  // namespace sigil
