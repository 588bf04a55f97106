#pragma once
// The work of the review commands after the command frame.
namespace folio {

// mkAudit: a design drawing is refused, several design references too; a
// drawing without one lets the reviewer pick the design drawing (dialog 196).
void MkAudit();
// COMXREF: dialog 199 with the command echo off.
void ComXref();

}  // namespace folio
