#pragma once
// Deleting a row that other rows may still refer to: the check and the delete
// run in one transaction on a connection of their own, so a reference that
// arrives meanwhile keeps the row.
#include <functional>

#include "dbops/sql/conn.h"

namespace helm {

// What refers to a row: 0 nothing, a positive answer of the caller's own
// (bits, 1 = in use), -1 when that cannot be read.
using UsageCheck = std::function<int(dbops::Conn&)>;

// The usage on a connection of its own; -1 when the database is not there.
int UsageOf(const UsageCheck& usage);

// Deletes the row of table whose keyColumn is id unless usage answers
// something: 0 deleted, the usage's answer when refused, -1 on failure or
// when the row is not there. table and keyColumn are the program's own names.
int DeleteUnlessUsed(const char* table, const char* keyColumn, int id, const UsageCheck& usage);

}  // namespace helm
