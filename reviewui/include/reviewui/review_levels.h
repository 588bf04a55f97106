#pragma once
// The words of the review levels as the review dialogs show them.
#include <string>

namespace reviewui {

// "校对", "审定", "审核" for the levels 9, 10, 11; null for any other level.
const char* ReviewLevelWord(long level);

// The redline dialog's caption on a review copy of the level; empty for a
// level without a word, where the dialog keeps its own caption.
std::string RedlineCaption(long level);

}  // namespace reviewui
