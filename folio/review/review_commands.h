#pragma once
// The work of the review commands after the command frame.
#include "cad/database.h"

namespace folio {

// mkAudit: a design drawing is refused, several design references too; a
// drawing without one lets the reviewer pick the design drawing (dialog 196).
void MkAudit();
// COMXREF: dialog 199 with the command echo off.
void ComXref();
// The annotation text the reviewer means: the last entity of a selection
// must be part of an annotation; the nearest text before it (or the first
// entity) is taken. 1 go on (out unset when the selection failed), 0 stop.
int PickAnnotationEntity(cad::ObjectId& out);
// mdAudit: dialog 200 on the annotation text picked.
void MdAudit();
// AUSTYLE: dialog 197.
void AuStyle();
// SHAUDIT: dialog 198 with the command echo off.
void ShAudit();
// auStamp: dialog 201 with the command echo off.
void AuStamp();

}  // namespace folio
