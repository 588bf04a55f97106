#include "ini_fuzz_entry.h"

#include <string_view>

#include "helm/ini_store.h"

namespace helm {

int fuzzIniStore(const std::uint8_t* data, std::size_t size) {
    CIniStore first;
    first.ReadText(std::string_view(reinterpret_cast<const char*>(data), size));
    // A value that ended in a carriage return loses it at the first reading
    // of what was written; from then on the text must stay as it is.
    CIniStore second, third;
    second.ReadText(first.Text());
    third.ReadText(second.Text());
    if (third.Text() != second.Text()) return -1;
    if (second.KeyCount() != first.KeyCount()) return -1;
    for (int i = 0; i < first.KeyCount(); ++i)
        if (second.KeyName(i) != first.KeyName(i) || second.EntryCount(i) != first.EntryCount(i)) return -1;
    return 0;
}

}  // namespace helm
