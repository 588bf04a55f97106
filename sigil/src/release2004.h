#pragma once
// What the 2004 build adds to the check-in and the template saving: the
// host's release name stored with a new drawing, the project-name attribute
// marked when a template is saved, and the rights of drawings not yet stored
// read back from the rights library's result file.
#include <string>
#include <vector>

#include "frames.h"
#include "sheetguard_exports.h"

namespace sigil {

// The release name of an ACADVER text: its first five characters compared
// with the known releases ("14.0" only as the whole text); "AutoCAD 未知版本"
// for anything else.
std::string ReleaseNameOfAcadVer(const std::string& acadver);
// The running host's release name (its ACADVER); the drawing is not used.
// Nothing is printed.
std::string GetAcadReleaseName();

// The project-name choice of the last confirmed template dialog (at most 100
// bytes); a blank or empty choice leaves it as it was.
std::string& ProjectNameChoice();
void KeepProjectNameChoice(const std::string& choice);
// Marks the first of the names equal to chosen (case-sensitive) as the
// project-name attribute. 0 done or nothing to mark; -1 the marking failed
// (nothing changed). Nothing unless flag is 1.
int MarkProjectNameAttribute(const std::vector<std::string>& names, const std::string& chosen, int flag);
// The attribute holding code 1 loses it and the named one gets it, in one
// transaction: true when both held (or flag is not 1: nothing to do).
bool SetProjectNameAttribute(const std::string& name, int flag);

// The rights library's result file in the module's temporary folder.
inline constexpr const char* kRightsResultFile = "SheetguardTemp.txt";
// Refills the records from the result file's text: a record line (no "@"
// among its first seven characters) makes the record of the index after its
// last "=" the current one and empties its lists; an entry line
// "lead@kind@value" appends the value to the current record's list of that
// kind (0 user id, 1 flag, 2 time limit). Before the first record line the
// current record is record 0, its lists kept. A record line whose index names
// no record makes the entries after it go nowhere.
void ApplyRightsResult(const std::string& text, std::vector<sheetguard::FileRightsRecord*>& records);
// Told when the private temporary folder cannot be had: the rights step
// then fails and no file is read or removed.
inline constexpr const char* kNoRightsFolderText = "无法取得临时文件夹,不能设置图档安全!";
// The rights dialog of the 2004 rights library over the module's rights
// list, stored drawings under their real ids for the call; the records are
// then refilled from the result file, which is removed before and after.
void CallSetUnExistFidDwgRights2004(const std::vector<FrameRecord>& frames);

}  // namespace sigil
