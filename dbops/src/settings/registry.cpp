/*
 * Stores and reads text settings in the local machine hive, one key for each setting.
 * WriteRegString puts kRegBase in front of the name it is given, whereas ReadRegString and
 * ReadRegId expect the whole key path.
 */
#include "dbops/settings/registry.h"

#include "dbops/text/numbers.h"
#include "win/gbk.h"
#include "win/registry.h"

namespace dbops {

namespace {
const char* const kRegBase = "SOFTWARE\\Tolvar\\Zunro\\";
}

long WriteRegString(const std::string& name, const std::string& text) {
    const std::string key = std::string(kRegBase) + name;
    if (!win::reg::CreateKey(win::reg::Hive::LocalMachine, key)) return kRegAccessDenied;
    if (!win::reg::SetString(win::reg::Hive::LocalMachine, key, "", text)) return kRegAccessDenied;
    return kRegOk;
}

long ReadRegString(const std::string& keyPath, std::string& text) {
    text.clear();
    if (!win::reg::KeyExists(win::reg::Hive::LocalMachine, keyPath)) return kRegNotFound;
    // A key that exists but yields no value still returns kRegOk with text empty, which is why
    // ReadRegId tests for empty text as well before it converts.
    auto v = win::reg::QueryString(win::reg::Hive::LocalMachine, keyPath, "");
    // The value was read into a buffer of 256 bytes.
    if (v) text = win::gbkTruncate(*v, 255);
    return kRegOk;
}

int ReadRegId(const std::string& keyPath) {
    std::string text;
    if (ReadRegString(keyPath, text) != kRegOk || text.empty()) return -1;
    return AtoiLike(text);
}

int ReadSpecialtyId() { return ReadRegId(kSpecialtyKey); }

void SetSaveAsFlag(int flag) { WriteRegString("SaveAs", std::to_string(flag)); }

}  // namespace dbops
