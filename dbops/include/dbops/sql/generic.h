#pragma once
// Statement operations on text made by the caller: run a statement or a
// script, read a column or a block of rows as text, the next-id query.
#include <string>
#include <vector>

#include "adodb/variant.h"
#include "dbops/sql/conn.h"

namespace dbops {

// Runs sql (one statement, or a batch when params is empty) in a transaction of
// its own and commits it. Inside a transaction the caller already holds on the
// connection, the statement joins it and the caller commits or rolls back. On
// failure *errorText (when given) receives the server's text, at most 255 bytes,
// and nothing of the call stays in the database. false, errorText untouched,
// when the connection is not there.
bool ExecuteSQL(Conn& conn, const std::string& sql, std::string* errorText,
                const adodb::Params& params = {});

// The statements of a script file without its comment lines, each kept line
// followed by "\n". false when the file cannot be read.
bool ReadSqlScript(const std::string& path, std::string& script);

// The script of the file run as one batch in one transaction: 1 ran and
// committed, 0 failed. A file that cannot be read gives 0 with errorText
// untouched; otherwise a failure puts the server's text into errorText (empty
// when the database could not be reached).
int ExecSqlFile(Conn& conn, const std::string& path, std::string& errorText);

// The first column of every row as text, trailing white space removed, NULL as
// "". values is emptied first; false when the query could not be run.
bool GetAFieldValue(Conn& conn, const std::string& sql, std::vector<std::string>& values,
                    const adodb::Params& params = {});

// The first `columns` columns of every row, row after row. A result with
// another number of columns, or columns <= 0, gives true with values empty.
bool GetRecordsetValue(Conn& conn, int columns, const std::string& sql,
                       std::vector<std::string>& values, const adodb::Params& params = {});

// One more than the largest value of column in table (1 for an empty table);
// -1 when the connection is not there, a name is not a plain identifier or the
// query fails. The id is not reserved.
int GetTableNewId(Conn& conn, const std::string& column, const std::string& table);

// A table or column name that may go into a statement as it stands: letters,
// digits and '_', not starting with a digit, optionally in [brackets].
bool IsPlainIdentifier(const std::string& name);

}  // namespace dbops
