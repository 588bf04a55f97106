#pragma once
// Title-block attribute definitions (Attributes) and the values a drawing
// keeps in its DrAttributes columns a<id>, for lists and searches.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

struct AttributeDef {
    int id = 0;
    std::string name;  // trailing blanks removed
};
// Every attribute in ascending id order; false when the query fails.
bool ReadAttributeDefs(Conn& c, std::vector<AttributeDef>& defs);
// The role code of the attribute; -1 without one or on failure.
int ReadAttributeRequired(Conn& c, int attributeId);

// The attribute ids that have a column in DrAttributes, ascending, read from
// the table itself (ids may have gaps). false when it cannot be read.
bool ReadAttributeColumnIds(Conn& c, std::vector<int>& ids);
// Every DrAttributes row: its fid appended to fids and the texts of its
// attribute columns (ascending id, trimmed at both ends, NULL as empty)
// appended to values. false when a query fails.
bool ReadAllDrawingAttributes(Conn& c, std::vector<unsigned>& fids, std::vector<std::string>& values);
// One attribute column of the drawing, named as "a<id>" (any case) and only
// when the table has it: 1 with value set (trailing blanks removed, NULL gives
// empty), 0 no row, no such
// column or a NULL left untouched when keepOnNull, -1 on failure.
int ReadDrawingAttribute(Conn& c, int fid, const std::string& column, std::string& value,
                         bool keepOnNull);
// The distinct values of one attribute over the drawings of a shelf (and, with
// byUser, of the user's projects), ascending in GBK order, trailing blanks
// removed, NULL as one empty text. values is
// replaced. The number of values; 0 also on failure.
int ReadShelfAttributeValues(Conn& c, int shelfType, int attributeId, std::vector<std::string>& values,
                             bool byUser, int userId);

// --- writers: an attribute and its DrAttributes column come and go together --

struct NewAttribute {
    std::string name;
    std::string defaultValue = "Not defined";
    int type = 3;
    int required = 0;
    int length = 50;  // of its column, 1 ... 4000
    int columnLength = 0;  // the column's own size when it differs (0: length)
};
// The Attributes row (one more than the largest id) and its column "a<id>" of
// DrAttributes in one transaction: the new id; -1 with nothing kept (a length
// outside its range too).
int AddAttribute(Conn& c, const NewAttribute& attribute);
// The first attribute (by id) of that name: 1 with id set, 0 none, -1 failure.
int FindAttributeByName(Conn& c, const std::string& name, int& id);
// The column and the row together, unless a drawing keeps a value in the
// column (a value of blanks counts as empty): 1 removed, 0 in use, -1 failure
// (nothing changed).
int RemoveAttribute(Conn& c, int attributeId);

}  // namespace dbops
