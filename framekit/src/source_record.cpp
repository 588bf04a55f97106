/*
 * Reads and writes two xrecords kept side by side in one dictionary of the drawing's named
 * objects: the source row's id and the versions of the stored drawings. Readers walk from the
 * named objects to the dictionary to the record and fall back to -1 or an empty map when a step is
 * missing. Writers build a fresh record and put it under its key, so a change to one version means
 * reading the whole map and writing it back. All but WriteMotherIdToFile work on a database in
 * memory, and saving it is left to the caller.
 */
#include "framekit/source_record.h"

#include <cstdint>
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
    // Takes the first group's value without looking at its code.
    return static_cast<int>(rec->data.front().asInt());
}

void WriteMotherId(cad::Database& db, int id) {
    auto* dict = db.subDictionary(db.namedObjects(), kDalvecDict, true);
    if (!dict) return;
    auto rec = std::make_unique<cad::XRecord>();
    rec->data = {cad::Group::integer(90, id)};
    // Adding under the same key replaces the earlier record: after writing 12 and then 14 there is
    // one entry, holding 14.
    db.addToDictionary(dict, kMotherIdRecord, std::move(rec));
}

void RemoveMotherId(cad::Database& db) {
    auto* nod = db.namedObjects();
    const cad::Handle dictHandle = nod ? nod->find(kDalvecDict) : 0;
    auto* dict = dictHandle ? db.get<cad::Dictionary>(dictHandle) : nullptr;
    if (!dict) return;
    if (const cad::Handle rec = dict->find(kMotherIdRecord)) db.erase(rec);
    // Tested after the record is erased, since erasing it also takes its entry out of the
    // dictionary. A version record still there keeps the dictionary alive.
    if (dict->entries.empty()) db.erase(dictHandle);
}

FrameVersions ReadFrameVersions(const cad::Database& db) {
    FrameVersions out;
    auto* nod = db.namedObjects();
    auto* dict = nod ? db.get<cad::Dictionary>(nod->find(kDalvecDict)) : nullptr;
    auto* rec = dict ? db.get<cad::XRecord>(dict->find(kVersionRecord)) : nullptr;
    if (!rec) return out;
    // Pairs as written; a stray group or a pair cut short names nothing.
    for (size_t i = 0; i + 1 < rec->data.size(); ++i) {
        // Moves on by one group only, so reading falls back into step: 90:7, 90:8, 91:3 skips the
        // 7 and gives drawing 8 version 3.
        if (rec->data[i].code != 90 || rec->data[i + 1].code != 91) continue;
        const long long fid = rec->data[i].asInt(), version = rec->data[i + 1].asInt();
        // Checked as 64-bit values before narrowing to int. A pair out of range is passed over
        // whole, and of two pairs for one drawing the later wins.
        if (fid > 0 && fid <= INT32_MAX && version >= 0 && version <= INT32_MAX)
            out[static_cast<int>(fid)] = static_cast<int>(version);
        ++i;
    }
    return out;
}

void WriteFrameVersions(cad::Database& db, const FrameVersions& versions) {
    if (versions.empty()) {
        // Looks the dictionary up without creating it, so clearing the versions of a drawing that
        // has none adds nothing to it.
        auto* nod = db.namedObjects();
        auto* dict = nod ? db.get<cad::Dictionary>(nod->find(kDalvecDict)) : nullptr;
        if (const cad::Handle rec = dict ? dict->find(kVersionRecord) : 0) db.erase(rec);
        return;
    }
    auto* dict = db.subDictionary(db.namedObjects(), kDalvecDict, true);
    if (!dict) return;
    auto rec = std::make_unique<cad::XRecord>();
    for (const auto& [fid, version] : versions) {
        rec->data.push_back(cad::Group::integer(90, fid));
        rec->data.push_back(cad::Group::integer(91, version));
    }
    db.addToDictionary(dict, kVersionRecord, std::move(rec));
}

int ReadFrameVersion(const cad::Database& db, int fid) {
    const FrameVersions versions = ReadFrameVersions(db);
    const auto it = versions.find(fid);
    return it == versions.end() ? -1 : it->second;
}

void WriteFrameVersion(cad::Database& db, int fid, int version) {
    // The same lower limits as in ReadFrameVersions: a pair that reading would drop is not
    // written, and the record stays as it was.
    if (fid <= 0 || version < 0) return;
    FrameVersions versions = ReadFrameVersions(db);
    versions[fid] = version;
    WriteFrameVersions(db, versions);
}

bool WriteMotherIdToFile(const std::string& path, int id) {
    // The file is written back to the same path. A std::exception from reading or writing it
    // becomes false.
    try {
        auto db = cad::readDxfFile(path);
        WriteMotherId(*db, id);
        return cad::writeDxfFile(*db, path, [] { return true; });
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace framekit
