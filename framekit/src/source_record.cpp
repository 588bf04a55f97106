#include "framekit/source_record.h"

#include <memory>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/objects.h"

namespace framekit {

int ReadMotherId(const cad::Database& db) {
    auto* nod = db.namedObjects();
    auto* dict = nod ? db.get<cad::Dictionary>(nod->find(kDalvecDict)) : nullptr;
    auto* rec = dict ? db.get<cad::XRecord>(dict->find(kMotherIdRecord)) : nullptr;
    if (!rec || rec->data.empty()) return -1;
    return static_cast<int>(rec->data.front().asInt());
}

void WriteMotherId(cad::Database& db, int id) {
    auto* dict = db.subDictionary(db.namedObjects(), kDalvecDict, true);
    if (!dict) return;
    auto rec = std::make_unique<cad::XRecord>();
    rec->data = {cad::Group::integer(90, id)};
    db.addToDictionary(dict, kMotherIdRecord, std::move(rec));
}

void RemoveMotherId(cad::Database& db) {
    auto* nod = db.namedObjects();
    const cad::Handle dictHandle = nod ? nod->find(kDalvecDict) : 0;
    auto* dict = dictHandle ? db.get<cad::Dictionary>(dictHandle) : nullptr;
    if (!dict) return;
    if (const cad::Handle rec = dict->find(kMotherIdRecord)) db.erase(rec);
    if (dict->entries.empty()) db.erase(dictHandle);
}

bool WriteMotherIdToFile(const std::string& path, int id) {
    try {
        auto db = cad::readDxfFile(path);
        WriteMotherId(*db, id);
        return cad::writeDxfFile(*db, path, [] { return true; });
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace framekit
