#pragma once
// Small walks over the working drawing through the resbuf face: inserts and
// their block names and attributes, block definitions and their entities.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cad/sds.h"

namespace tessel {

using cad::sds::EntityName;
using cad::sds::ResBuf;

// Tags, block names and dictionary keys are the host's names: they compare
// as it compares them (cad::sameName), without regard to case, so a frame
// the stamp module wrote ("File") reads as one this module wrote ("FILE").
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
// The text of the first item of the code; "" without one.
std::string TextOf(const ResBuf& list, int code);

// The text without blanks, tabs and line ends at both ends.
std::string Trimmed(const std::string& text);
// The local time now in strftime's form, as the names of written files carry it.
std::string LocalTimeText(const char* format);
// The members of the set in order; the set is freed.
std::vector<EntityName> TakeSetMembers(cad::sds::PickSet set);

// The INSERT entities of the drawing, in drawing order (those of one block
// name when given).
std::vector<EntityName> Inserts(const std::string& blockName = {});
std::string BlockNameOf(EntityName insert);
// The attributes following the insert: (tag, value) in order.
std::vector<std::pair<std::string, std::string>> AttributesOf(EntityName insert);
// The names of the block table's definitions, in table order.
std::vector<std::string> BlockNames();
// The entities of a block definition, in order; empty when it has none.
std::vector<EntityName> BlockEntities(const std::string& blockName, bool withParts = false);
// The block definition's list (group 1 the path of a reference); false when
// there is no such block.
bool BlockRecord(const std::string& blockName, ResBuf& out);
// Removes the block definition and every insert of it.
void DeleteBlock(const std::string& blockName);

}  // namespace tessel
