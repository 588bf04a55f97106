/*
 * Turns a review level into its word and builds the caption from it; the null word of an unknown
 * level becomes an empty caption.
 */
#include "reviewui/review_levels.h"

namespace reviewui {

const char* ReviewLevelWord(long level) {
    switch (level) {
    case 9: return "校对";
    case 10: return "审定";
    case 11: return "审核";
    default: return nullptr;
    }
}

std::string RedlineCaption(long level) {
    const char* word = ReviewLevelWord(level);
    return word ? std::string("红线批注 —— ") + word : std::string();
}

}  // namespace reviewui
