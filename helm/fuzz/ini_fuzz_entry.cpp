/*
 * Loads the bytes into one store and that store's text into a second, then compares the texts, the
 * key counts and each key's name and entry count.
 */
#include "ini_fuzz_entry.h"

#include <string_view>

#include "ini/ini_store.h"

namespace helm {

int fuzzIniStore(const std::uint8_t* data, std::size_t size) {
    CIniStore first;
    first.ReadText(std::string_view(reinterpret_cast<const char*>(data), size));
    // What was written reads back as it was read.
    CIniStore second;
    second.ReadText(first.Text());
    if (second.Text() != first.Text()) return -1;
    // Equal counts are settled first because the loop indexes both stores by the first one's
    // count.
    if (second.KeyCount() != first.KeyCount()) return -1;
    for (int i = 0; i < first.KeyCount(); ++i)
        if (second.KeyName(i) != first.KeyName(i) || second.EntryCount(i) != first.EntryCount(i)) return -1;
    return 0;
}

}  // namespace helm
