#pragma once
// The workstation's login values in the registry store (the default value of
// HKLM "SOFTWARE\Tolvar\Zunro\<name>"), read only, and the binding of the
// title-block finder library beside the module.
#include <string>

namespace folio {

// 0 when the key opened (text set, "" without a default value), else an error
// code with text untouched.
long ReadRegString(const std::string& name, std::string& text);
// The value as atoi reads it; -1 when the key is missing.
int ReadRegInt(const std::string& name);
// The logged-in user: the id, 0 for a key without a usable value, -1 for no
// key, a negative value, or an id that names no user (nobody is logged in).
int ReadUID();
// The workstation's speciality; -1 missing or negative.
int ReadSpecialty();

// The finder's exports. The texts it hands out are the caller's, freed with
// free().
using setKeyText_t = void (*)(int count, const char** keywords);
using setFileName_t = void (*)(const char* path);
using dosearch_t = int (*)();
using getTextItem_t = int (*)(int block, int keyword, char** text);

struct KeywordFinder {
    setKeyText_t setKeyText = nullptr;
    setFileName_t setFileName = nullptr;
    dosearch_t dosearch = nullptr;
    getTextItem_t getTextItem = nullptr;
};
// The bound entry points; each stays null until bound (a missing export too).
const KeywordFinder& Finder();

inline constexpr const char* kFinderFile = "SigilFnd.so";
// Binds the finder beside the module file: false when it does not load. The
// library stays loaded; a second call binds the same library again.
bool LoadKeywordFinder();

}  // namespace folio
