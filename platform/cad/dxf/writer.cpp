/*
 * Turns a Database into DXF text, gathered in one string or handed on in pieces, and names the
 * layouts an R14 file has no room for. A Writer first completes the database itself, so writing
 * can change it, then writes the sections in a fixed order through w_ into out_. In piece mode
 * out_ is emptied whenever it has grown large enough, which serves both the file save and the
 * digest. Both hash the same text, so their digests of an unchanged drawing can be compared.
 */
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/layouts.h"
#include "win/files.h"

namespace cad {
namespace {

using dxf::writeObject;

struct ClassDef {
    const char* dxfName;
    const char* cppName;
    const char* app;
    int proxyFlags;
    int isEntity;
    int minVersion;  // the first file version that has the class
};

// The classes a reader of the file's version needs for the objects the host
// writes: plot styles and layouts came with R2000.
const ClassDef kClasses[] = {
    {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX Classes", 0, 0, 1015},
    {"ACDBPLACEHOLDER", "AcDbPlaceHolder", "ObjectDBX Classes", 0, 0, 1015},
    {"LAYOUT", "AcDbLayout", "ObjectDBX Classes", 0, 0, 1015},
    {"DICTIONARYVAR", "AcDbDictionaryVar", "ObjectDBX Classes", 0, 0, 1014},
    {"IMAGEDEF", "AcDbRasterImageDef", "ISM", 0, 0, 1014},
    {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", 1, 0, 1014},
    {"IMAGE", "AcDbRasterImage", "ISM", 127, 1, 1014},
    {"RASTERVARIABLES", "AcDbRasterVariables", "ISM", 0, 0, 1014},
    {"SPATIAL_FILTER", "AcDbSpatialFilter", "ObjectDBX Classes", 0, 0, 1014},
};

// The versions the writer writes; any other asked for is written as R2000.
// A 2004 file is an R2000 one under its own version: what the host writes
// has no group the later format changed.
int writtenVersion(const Database& db) {
    // The choice is made once per Writer, and everything that depends on the format asks version_
    // rather than saveVersion.
    return db.saveVersion == kR14FileVersion || db.saveVersion == kR2004FileVersion ? db.saveVersion
                                                                                     : kWrittenFileVersion;
}

class Writer {
public:
    // w_ gets the address of omitted_ while the set is still empty; prepare() fills it later, and
    // w_ sees the result.
    explicit Writer(Database& db) : db_(db), version_(writtenVersion(db)), w_(out_, version_) { w_.omit(&omitted_); }

    // The whole text in memory.
    std::string run() {
        // An estimate to spare regrowth, not a limit: 1,000 objects reserve 164,096 bytes, and
        // longer text still fits.
        out_.reserve(db_.objectCount() * 160 + 4096);
        write();
        return std::move(out_);
    }

    // The text handed to put a piece at a time: the buffer stays near kPiece
    // however large the drawing, so a write needs little beside the database.
    bool run(const win::FilePieceWriter& put) {
        // Only the address is kept, so put has to live until this call returns.
        put_ = &put;
        // A piece is sent only after it has passed kPiece, so the extra quarter (262,144 bytes
        // over 1,048,576) usually takes the object that crosses the mark without a regrowth.
        out_.reserve(kPiece + kPiece / 4);
        write();
        // What is left is mostly shorter than a piece and would stay in the buffer without the
        // forced flush.
        return flush(true);
    }

private:
    static constexpr size_t kPiece = size_t{1} << 20;

    void write() {
        // Has to come first: it can add objects and register applications, which the handle seed
        // in the header and the tables must already cover.
        prepare();
        header();
        classes();
        tables();
        blocks();
        entities();
        objects();
        w_.str(0, "EOF");
    }

    // After each object: the buffer goes out once it holds a piece.
    bool flush(bool last = false) {
        // Without put_ nothing is sent or cleared, so the whole text stays in out_ for run() to
        // return.
        if (!put_ || (!last && out_.size() < kPiece)) return ok_;
        // After one failed put ok_ stays false: the remaining sections are still generated, but
        // their text is dropped here instead of being sent or piling up.
        if (ok_ && !out_.empty()) ok_ = (*put_)(out_);
        out_.clear();
        return ok_;
    }

    void object(const DbObject& o) {
        writeObject(o, w_);
        flush();
    }

    void prepare() {
        db_.ensureDefaults();
        // Every application named in extended data is registered, and every
        // sequence of attributes or vertices has its end.
        std::set<std::string> apps;
        db_.forEachObject([&](DbObject* o) {
            if (auto* b = kindCast<BlockTableRecord>(o); b && b->isXref()) {
                // An unloaded reference carries its state as extended data; a loaded one loses the
                // mark, or an old one would be written again. This comes before the scan of
                // o->xdata, which then sees the data as it will be written.
                if (b->xrefUnloaded) b->setXdata(BlockTableRecord::kXrefStateApp, {Group::integer(1070, 1)});
                else b->removeXdata(BlockTableRecord::kXrefStateApp);
            }
            for (const Group& g : o->xdata) {
                if (g.code == 1001) apps.insert(g.value);
            }
            // A stored handle that finds no object counts as missing. A reference without
            // attributes gets no end, since entity() would not write one.
            if (auto* ref = kindCast<BlockReference>(o); ref && !ref->attributes.empty() && !db_.object(ref->seqend)) {
                auto s = std::make_unique<SequenceEnd>();
                s->layer = ref->layer;
                s->paperSpace = ref->paperSpace;
                ref->seqend = db_.add(std::move(s), ref->handle)->handle;
            }
            // Unlike a block reference, a polyline gets its end even when it has no vertices, and
            // entity() writes it then too.
            if (auto* pl = kindCast<Polyline2d>(o); pl && !db_.object(pl->seqend)) {
                auto s = std::make_unique<SequenceEnd>();
                s->layer = pl->layer;
                s->paperSpace = pl->paperSpace;
                pl->seqend = db_.add(std::move(s), pl->handle)->handle;
            }
        });
        // The set registers each name once, however many objects carry data under it.
        for (const std::string& a : apps) {
            if (!a.empty()) db_.registerApp(a);
        }
        // An R14 file has one paper space and no layout objects: the layouts
        // and their dictionary stay in the database for its next R2000 save.
        omitted_.clear();
        if (version_ < kWrittenFileVersion) {
            if (Dictionary* nod = db_.namedObjects())
                if (auto* layouts = db_.get<Dictionary>(nod->find("ACAD_LAYOUT"))) {
                    // The dictionary goes along with its entries; objects() then passes over these
                    // handles by asking w_.omits().
                    omitted_.insert(layouts->handle);
                    for (const auto& entry : layouts->entries) omitted_.insert(entry.second);
                }
        }
    }

    void section(const char* name) {
        w_.str(0, "SECTION");
        w_.str(2, name);
    }

    void header() {
        section("HEADER");
        w_.str(9, "$ACADVER");
        // A version_ of 1015 gives AC1015.
        w_.str(1, "AC" + std::to_string(version_));
        w_.str(9, "$ACADMAINTVER");
        w_.integer(70, 6);
        w_.str(9, "$DWGCODEPAGE");
        w_.str(3, "ANSI_936");
        bool insbase = false;
        for (const HeaderVariable& v : db_.header) {
            // These are written by this method from the Writer's own values; copying the
            // database's as well would put them in the header twice, perhaps with another version.
            if (sameName(v.name, "$ACADVER") || sameName(v.name, "$DWGCODEPAGE") || sameName(v.name, "$HANDSEED") ||
                sameName(v.name, "$ACADMAINTVER"))
                continue;
            if (sameName(v.name, "$INSBASE")) insbase = true;
            w_.str(9, v.name);
            for (const Group& g : v.groups) w_.group(g);
        }
        // A drawing that has no insertion base gets one at the origin.
        if (!insbase) {
            w_.str(9, "$INSBASE");
            w_.point(10, {});
        }
        w_.str(9, "$HANDSEED");
        w_.handle(5, db_.handseed());
        w_.str(0, "ENDSEC");
    }

    void classes() {
        section("CLASSES");
        // Holds the names already written, so a class read from a file does not repeat one of the
        // table above.
        std::set<std::string> written;
        for (const ClassDef& c : kClasses) {
            if (version_ < c.minVersion) continue;
            w_.str(0, "CLASS");
            w_.str(1, c.dxfName);
            w_.str(2, c.cppName);
            w_.str(3, c.app);
            w_.integer(90, c.proxyFlags);
            w_.integer(280, 0);
            w_.integer(281, c.isEntity);
            written.insert(c.dxfName);
        }
        for (const auto& cls : db_.classes) {
            std::string name;
            for (const Group& g : cls) {
                if (g.code == 1) name = g.value;
            }
            if (name.empty() || !written.insert(name).second) continue;
            // For R14, LAYOUT (1015) is passed over in the loop above and so is not in written; a
            // LAYOUT class read from an R2000 file would get through the previous test and is
            // stopped here.
            if (version_ < kWrittenFileVersion && isR2000Class(name)) continue;
            w_.str(0, "CLASS");
            for (const Group& g : cls) {
                if (g.code != 91) w_.group(g);  // the instance count is of later versions
            }
        }
        w_.str(0, "ENDSEC");
    }

    void tables() {
        section("TABLES");
        for (int k = 0; k < kTableCount; ++k) {
            SymbolTable* t = db_.table(static_cast<TableKind>(k));
            if (!t) continue;
            writeObject(*t, w_);
            // Extras read from a file take the place of this part, so it is written only when
            // there are none.
            if (static_cast<TableKind>(k) == TableKind::DimStyle && t->extras.empty()) {
                w_.str(100, "AcDbDimStyleTable");
                w_.integer(71, static_cast<long long>(t->records.size()));
            }
            for (Handle h : t->records) {
                // A handle in the table whose object is gone is passed over.
                if (DbObject* r = db_.object(h)) object(*r);
            }
            w_.str(0, "ENDTAB");
        }
        w_.str(0, "ENDSEC");
    }

    void blocks() {
        section("BLOCKS");
        SymbolTable* t = db_.table(TableKind::BlockRecord);
        for (Handle h : t->records) {
            auto* b = db_.get<BlockTableRecord>(h);
            if (!b) continue;
            bool paper = b->isPaperSpace();
            // BLOCK and ENDBLK are entities of the block record, on its layer.
            auto head = [&](const char* type, Handle own, const char* subclass) {
                w_.str(0, type);
                w_.handle(5, own);
                w_.handle(330, b->handle);
                w_.str(100, "AcDbEntity");
                // Group 67 marks paper space; model space and ordinary blocks go without it.
                if (paper) w_.integer(67, 1);
                w_.str(8, b->beginLayer);
                w_.str(100, subclass);
            };
            head("BLOCK", b->beginHandle, "AcDbBlockBegin");
            w_.str(2, b->name);
            w_.integer(70, b->flags);
            w_.point(10, b->basePoint);
            w_.str(3, b->name);
            w_.str(1, b->xrefPath);
            if (!b->description.empty()) w_.str(4, b->description);
            for (const Group& g : b->beginExtras) w_.group(g);
            for (const Group& g : b->beginXdata) w_.group(g);
            // Model space and the active layout go to ENTITIES.
            if (!sameName(b->name, "*Model_Space") && !sameName(b->name, "*Paper_Space") &&
                !(b->isXref() && b->xrefContentLoaded)) {
                for (Handle e : b->entities) entity(e);
            }
            head("ENDBLK", b->endHandle, "AcDbBlockEnd");
            for (const Group& g : b->endExtras) w_.group(g);
            // entity() flushes as it goes, but a block without entities would not; this keeps a
            // long run of those from swelling the buffer.
            flush();
        }
        w_.str(0, "ENDSEC");
    }

    void entity(Handle h) {
        DbObject* o = db_.object(h);
        if (!o) return;
        // The order matters to a reader: the entity, then its attributes or vertices, then the
        // sequence end that closes them.
        object(*o);
        std::vector<Handle> parts;
        Handle seqend = 0;
        if (auto* ref = kindCast<BlockReference>(o)) {
            parts = ref->attributes;
            // Left at 0 when there are no attributes, even if the reference still holds the handle
            // of an end: a reader expects none in that case.
            if (!parts.empty()) seqend = ref->seqend;
        } else if (auto* pl = kindCast<Polyline2d>(o)) {
            parts = pl->vertices;
            seqend = pl->seqend;
        }
        for (Handle p : parts) {
            if (DbObject* c = db_.object(p)) object(*c);
        }
        if (DbObject* s = db_.object(seqend)) object(*s);
    }

    void entities() {
        section("ENTITIES");
        for (BlockTableRecord* b : {db_.modelSpace(), db_.paperSpace()}) {
            if (!b) continue;
            for (Handle e : b->entities) entity(e);
        }
        w_.str(0, "ENDSEC");
    }

    void objects() {
        section("OBJECTS");
        Dictionary* nod = db_.namedObjects();
        // Readers take the first dictionary of the section as the root, so it is written ahead of
        // the handle order used for the rest.
        if (nod) writeObject(*nod, w_);
        std::vector<DbObject*> rest;
        db_.forEachObject([&](DbObject* o) {
            // Entities, tables and their records have had their place in earlier sections.
            if (o != nod && !o->isEntity() && !kindCast<SymbolTable>(o) && !kindCast<SymbolTableRecord>(o) &&
                !w_.omits(o->handle))
                rest.push_back(o);
        });
        // Makes the order independent of how the database walks its objects, so the same drawing
        // gives the same text and digest.
        std::sort(rest.begin(), rest.end(), [](DbObject* a, DbObject* b) { return a->handle < b->handle; });
        for (DbObject* o : rest) object(*o);
        w_.str(0, "ENDSEC");
    }

    // A class of the file read that only R2000 has.
    static bool isR2000Class(const std::string& name) {
        for (const ClassDef& c : kClasses)
            if (c.minVersion > kR14FileVersion && sameName(name, c.dxfName)) return true;
        return false;
    }

    Database& db_;
    // Members are initialised in the order declared: version_ and out_ have to stay above w_,
    // which is built from them.
    const int version_;
    std::unordered_set<Handle> omitted_;
    std::string out_;
    DxfSink w_;
    const win::FilePieceWriter* put_ = nullptr;
    bool ok_ = true;
};

// FNV-1a over the text, piece by piece.
struct Digest {
    std::uint64_t value = 14695981039346656037ull;
    void add(std::string_view piece) {
        // The value carries over from piece to piece, so the cuts do not matter: "ab" gives the
        // same as "a" and then "b". Bytes are taken unsigned, or those above 127 would be
        // sign-extended and change the upper bits.
        for (unsigned char c : piece) value = (value ^ c) * 1099511628211ull;
    }
};

}  // namespace

std::string writeDxf(Database& db) { return Writer(db).run(); }

std::vector<std::string> layoutsLeftOut(const Database& db) {
    std::vector<std::string> out;
    // Newer formats hold every layout, so nothing is reported for them.
    if (writtenVersion(db) != kR14FileVersion) return out;
    const std::string active = activePaperLayout(db);
    for (const Layout* l : layouts(db)) {
        const BlockTableRecord* b = layoutBlock(db, *l);
        // With Layout1 active and Layout2 beside it, the result is Layout2: the one paper space of
        // R14 goes to the active layout. The model layout is not counted as lost.
        if (b && b->isPaperSpace() && !sameName(l->name, active)) out.push_back(l->name);
    }
    return out;
}

void writeDxfFile(Database& db, const std::string& path) {
    // For callers without a question to ask before the file is replaced: a false result can then
    // only be a failure, and becomes an exception.
    if (!writeDxfFile(db, path, {})) throw DxfError("cannot write " + path);
}

bool writeDxfFile(Database& db, const std::string& path, const std::function<bool()>& beforeReplace) {
    std::uint64_t digest = 0;
    return writeDxfFile(db, path, beforeReplace, digest);
}

bool writeDxfFile(Database& db, const std::string& path, const std::function<bool()>& beforeReplace,
                  std::uint64_t& digest) {
    // Written beside the target, flushed, renamed over it and the folder
    // flushed: neither a failed save nor a crash leaves less than the old file.
    mode_t mask = ::umask(0);
    ::umask(mask);
    Writer writer(db);
    Digest d;
    // umask can be read only by setting it, hence the pair of calls above. A new file gets the
    // usual rights: a mask of 022 gives 0666 & ~022 = 0644.
    return win::ReplaceFileInPieces(
        path, 0666 & ~mask,
        [&](const win::FilePieceWriter& put) {
            // Started afresh on each call, so the digest covers just the text of this pass.
            d = Digest();
            const bool ok = writer.run([&](std::string_view piece) {
                d.add(piece);
                return put(piece);
            });
            // Set even when a piece could not be written; it describes the file only if the
            // function returns true.
            digest = d.value;
            return ok;
        },
        [&] { return !beforeReplace || beforeReplace(); });
}

std::uint64_t dxfDigest(Database& db) {
    Digest d;
    // Every piece is accepted and dropped, so the digest costs no file and only about one piece of
    // memory.
    Writer(db).run([&](std::string_view piece) {
        d.add(piece);
        return true;
    });
    return d.value;
}

}  // namespace cad
