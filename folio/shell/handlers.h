#pragma once
// The handlers of the command group, one per command. Each runs its work
// inside the command frame; the dialogs the later commands open come with
// those commands.
#include <functional>

#include "cad/database.h"

namespace folio {

void CmdZadd();
void CmdZmsg();
void CmdZinter();
void CmdZlist();
void CmdZdoc();
void CmdCostamp();
void CmdFostamp();
void CmdMkxref();
void CmdGetxref();
void CmdMkLayers();
void CmdMkAudit();
void CmdAuStyle();
void CmdShAudit();
void CmdComXref();
void CmdMdAudit();
void CmdAuStamp();
void CmdUpdateDwg();
void CmdFileStamp();

// The bookshelf dialog ZADD runs on the module temporary database: it stores
// or discards it. Unset, ZADD opens its shelf dialog where the process has
// an application to show it in, and otherwise ends with nothing stored.
std::function<void()>& BookShelfDialog();

// ZADD's work after the frame.
void AddSelectionToShelf();

}  // namespace folio
