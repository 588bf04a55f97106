#pragma once
// Vaultdb.so bound at run time from the module's own folder: one typed slot
// per bound name, filled once and kept; and the calls that turn the ids the
// module keeps as decimal text into the library's numbers.
#include <string>

#include "vaultdb_exports.h"
#include "vaultdb_names.h"

namespace tessel {

struct VaultdbSlots {
#define TESSEL_SLOT(name, group) name##_t name = nullptr;
    TESSEL_VAULTDB_NAMES(TESSEL_SLOT)
#undef TESSEL_SLOT
};

// The slots; call through them only after BindVaultdb succeeded.
VaultdbSlots& Vaultdb();

// The full path of the loaded module moduleFile ("Tessel.dll" is the file
// Tessel.so); "" when it cannot be had.
std::string LoadedModulePath(const std::string& moduleFile);
// The library handle set (loaded from the folder of the loaded module
// moduleFile, "Tessel.dll" mapped to "Tessel.so"); true when set.
bool LoadVaultdb(const std::string& moduleFile);
// Loaded and the first group bound; the load failure shows its message here.
bool BindVaultdbCore(const std::string& moduleFile);
// Loaded and every slot bound. A slot once bound is not looked up again, so a
// failed binding resumes at its first empty slot next time.
bool BindVaultdb(const std::string& moduleFile);
// Hands the library back and empties the slots; false when none was loaded.
bool ReleaseVaultdb();

// The library's hold of a check-in run (2: the whole run in one transaction,
// 0: off, what is held rolled back), when it offers one (without it each row
// writer commits at once).
void HoldFrameRows(int mode);
// Commits the held run: 1 committed (or nothing was held: every writer has
// committed by itself), 0 when nothing of the run stays.
int CommitFrameRows();
// The library's question on a drawing number the project already has, asked
// before the run: 1 go on, 0 declined, -1 not readable. 1 when the library
// does not offer it (its fileToDB asks then).
int CheckFrameDrawingNumber(const vaultdb::FrameEntry& entry);
// The work stage a check-in stores: the first of the catalog's stages, as
// the other host's check-in offers it; 0 when none can be read.
int FirstWorkStage();
// Whether one of the user's roles holds the right, as the library checks it
// for every host: 1 held, 0 not, -1 unreadable or not offered by the library.
int UserHoldsRight(int userId, int rightId);

// Why the library's writes since mark (adodb::FailureMark()) stored nothing,
// as the user is told it; "" when no named reason stopped them, or the
// library does not offer it.
std::string WriteRefusal(uint64_t mark);
// Before an overwrite of stored drawing fid whose drawing came from version
// cameFrom (-1: it names none), as the library checks it: 0 it may be
// rewritten; 1 text the refusal (a newer version, who stored it and when);
// 2 text the question whether to overwrite the newest, newest its number;
// -1 unreadable or not offered by the library.
int CheckOverwriteVersion(int fid, int cameFrom, int& newest, std::string& text);
// The version the held rows of frame fid took; -1 none, or not offered by the library.
int HeldFrameVersion(int fid);

// ---- calls with the module's own forms
// The logged-in user's id as decimal text, "" when nobody is logged in.
std::string ReadUIDText();
// The template's project id as decimal text, "-1" when it has none.
std::string GetPidBySidText(int templateId);
// The project's title-block template and its attributes into the entry (the
// project key as decimal text); false when they cannot be read.
bool GetTemplateAttributes(const std::string& projectKey, vaultdb::FrameEntry& entry, vaultdb::StampAttrItem& work);
// An id kept as decimal text; -1 when it holds none.
int IdOfText(const std::string& text);

}  // namespace tessel
