#include <charconv>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/dxf_codec.h"
#include "generic.h"

namespace cad {
namespace {

using dxf::readObject;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

[[noreturn]] void fail(int line, const std::string& what) {
    throw DxfError("line " + std::to_string(line) + ": " + what);
}

std::vector<Group> tokenize(std::string_view text) {
    std::vector<Group> out;
    out.reserve(text.size() / 12);
    size_t pos = 0;
    int line = 0;
    auto nextLine = [&](std::string_view& l) {
        if (pos >= text.size()) return false;
        size_t e = text.find('\n', pos);
        if (e == std::string_view::npos) e = text.size();
        l = text.substr(pos, e - pos);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        pos = e + 1;
        ++line;
        return true;
    };
    std::string_view codeLine, value;
    while (nextLine(codeLine)) {
        std::string_view c = trimmed(codeLine);
        if (c.empty() && pos >= text.size()) break;
        int code = 0;
        auto r = std::from_chars(c.data(), c.data() + c.size(), code);
        if (c.empty() || r.ec != std::errc() || r.ptr != c.data() + c.size() || code < 0 || code > 1071)
            fail(line, "invalid group code '" + std::string(c.substr(0, 20)) + "'");
        int codeAt = line;
        if (!nextLine(value)) fail(codeAt, "group " + std::to_string(code) + " without a value");
        if (code == 999) continue;  // comment
        out.push_back({code, std::string(value), codeAt});
    }
    return out;
}

int versionNumber(std::string_view v) {
    v = trimmed(v);
    if (v.size() != 6 || v.substr(0, 2) != "AC") return -1;
    int n = 0;
    auto r = std::from_chars(v.data() + 2, v.data() + 6, n);
    if (r.ec != std::errc() || r.ptr != v.data() + 6) return -1;
    return n;
}

struct Record {
    std::string type;
    std::span<const Group> groups;
    int line = 0;
};

struct EntityNode {
    std::unique_ptr<DbObject> obj;
    std::vector<std::unique_ptr<DbObject>> children;
    std::unique_ptr<DbObject> seqend;
};

struct BlockDef {
    std::unique_ptr<BlockTableRecord> info;  // name, flags, base point, handles; merged into the record
    std::vector<EntityNode> entities;
    int line = 0;
};

struct TableDef {
    std::unique_ptr<SymbolTable> table;
    std::vector<std::unique_ptr<DbObject>> records;
    int line = 0;
};

// Whether a block inserts itself, directly or through others: a depth-first
// walk of the block graph with its own stack, as a file may chain many blocks.
bool hasBlockCycle(const Database& db) {
    SymbolTable* t = db.table(TableKind::BlockRecord);
    if (!t) return false;
    enum State : char { New, Open, Done };
    std::unordered_map<const BlockTableRecord*, State> state;
    auto children = [&](const BlockTableRecord* b) {
        std::vector<const BlockTableRecord*> out;
        for (Handle h : b->entities) {
            if (auto* r = db.get<BlockReference>(h)) {
                if (BlockTableRecord* c = db.block(r->name)) out.push_back(c);
            }
        }
        return out;
    };
    struct Frame {
        const BlockTableRecord* block;
        std::vector<const BlockTableRecord*> next;
        size_t at = 0;
    };
    for (Handle h : t->records) {
        auto* root = db.get<BlockTableRecord>(h);
        if (!root || state[root] != New) continue;
        std::vector<Frame> stack{{root, children(root)}};
        state[root] = Open;
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.at == f.next.size()) {
                state[f.block] = Done;
                stack.pop_back();
                continue;
            }
            const BlockTableRecord* c = f.next[f.at++];
            State& s = state[c];
            if (s == Open) return true;
            if (s == New) {
                s = Open;
                stack.push_back({c, children(c)});
            }
        }
    }
    return false;
}

class Reader {
public:
    explicit Reader(std::string_view text) : groups_(tokenize(text)) {}

    std::unique_ptr<Database> run() {
        detectVersion();
        decode();
        auto db = std::make_unique<Database>(Database::Empty{});
        db_ = db.get();
        db_->readVersion = version_;
        parseSections();
        commit();
        db_->ensureDefaults();
        // Walks refuse to follow a reference back into a block on their path;
        // the drawing says so from the start.
        if (hasBlockCycle(*db_)) db_->noteWalkCut();
        return db;
    }

private:
    // ---- groups
    void detectVersion() {
        std::string page;
        for (size_t i = 0; i + 1 < groups_.size(); ++i) {
            const Group& g = groups_[i];
            if (g.code == 0 && g.value == "ENDSEC") break;
            if (g.code != 9) continue;
            if (g.value == "$ACADVER") {
                version_ = versionNumber(groups_[i + 1].value);
                if (version_ < 1009 || version_ > 1032)
                    fail(groups_[i + 1].line, "unsupported DXF version '" + groups_[i + 1].value.substr(0, 20) + "'");
            } else if (g.value == "$DWGCODEPAGE") {
                page = groups_[i + 1].value;
            }
        }
        codePage_ = dxf::codePageFor(version_, page);
    }

    void decode() {
        for (Group& g : groups_) {
            if (groupType(g.code) != GroupType::String) continue;
            bool plain = true;
            for (char ch : g.value) {
                if (static_cast<unsigned char>(ch) >= 0x80 || ch == '\\' || ch == '^') {
                    plain = false;
                    break;
                }
            }
            if (!plain) g.value = dxf::decodeString(g.value, codePage_);
        }
    }

    bool at(size_t i, int code, std::string_view v) const {
        return i < groups_.size() && groups_[i].code == code && trimmed(groups_[i].value) == v;
    }

    int lineAt(size_t i) const {
        if (i < groups_.size()) return groups_[i].line;
        return groups_.empty() ? 0 : groups_.back().line;
    }

    // The record starting at p (a 0 group); p moves past it.
    Record record(size_t& p) {
        Record r;
        r.type = std::string(trimmed(groups_[p].value));
        r.line = groups_[p].line;
        for (char c : r.type) {
            if (static_cast<unsigned char>(c) < 0x20) fail(r.line, "invalid object type");
        }
        size_t b = ++p;
        while (p < groups_.size() && groups_[p].code != 0) ++p;
        r.groups = std::span<const Group>(groups_.data() + b, p - b);
        return r;
    }

    void parseSections() {
        size_t p = 0;
        while (p < groups_.size()) {
            if (at(p, 0, "EOF")) return;
            if (!at(p, 0, "SECTION")) fail(lineAt(p), "expected SECTION, found '" + groups_[p].value.substr(0, 30) + "'");
            if (p + 1 >= groups_.size() || groups_[p + 1].code != 2) fail(lineAt(p), "SECTION without a name");
            std::string name(trimmed(groups_[p + 1].value));
            p += 2;
            if (name == "HEADER") header(p);
            else if (name == "CLASSES") classes(p);
            else if (name == "TABLES") tables(p);
            else if (name == "BLOCKS") blocks(p);
            else if (name == "ENTITIES") entities_ = entities(p, "ENDSEC");
            else if (name == "OBJECTS") objects(p);
            else {
                while (p < groups_.size() && !at(p, 0, "ENDSEC")) ++p;
            }
            if (!at(p, 0, "ENDSEC")) fail(lineAt(p), "section " + name + " is not closed");
            ++p;
        }
        // A file cut off at a section boundary would read as a valid, smaller
        // drawing, and a save would write the loss over the source.
        fail(lineAt(p), "the file ends without 0 / EOF: it is incomplete");
    }

    void header(size_t& p) {
        while (p < groups_.size() && groups_[p].code != 0) {
            if (groups_[p].code != 9) {
                ++p;
                continue;
            }
            HeaderVariable v;
            v.name = std::string(trimmed(groups_[p].value));
            ++p;
            while (p < groups_.size() && groups_[p].code != 9 && groups_[p].code != 0) v.groups.push_back(groups_[p++]);
            if (v.name == "$HANDSEED" && !v.groups.empty()) {
                // A seed past the range kept is ignored: the highest handle read sets it.
                Handle seed = v.groups[0].asHandle();
                handseed_ = seed <= Database::kMaxHandle ? seed : 0;
            }
            db_->header.push_back(std::move(v));
        }
    }

    void classes(size_t& p) {
        while (p < groups_.size() && at(p, 0, "CLASS")) {
            Record r = record(p);
            db_->classes.emplace_back(r.groups.begin(), r.groups.end());
        }
    }

    std::unique_ptr<DbObject> make(const Record& r, bool entity) {
        const ObjectSpec* spec = findSpec(r.type);
        if (spec && spec->isEntity == entity && !(r.type == "POLYLINE" && !is2dPolyline(r))) {
            std::unique_ptr<DbObject> o = spec->make();
            readObject(*o, r.groups, version_);
            if (auto* ref = dynamic_cast<BlockReference*>(o.get())) {
                // Rows and columns are 16-bit in DXF.
                ref->rows = std::clamp(ref->rows, 1, 32767);
                ref->columns = std::clamp(ref->columns, 1, 32767);
            }
            return o;
        }
        return makeRaw(r, entity);
    }

    static bool is2dPolyline(const Record& r) {
        for (const Group& g : r.groups) {
            if (g.code == 100 && g.value != "AcDbEntity" && g.value != "AcDb2dPolyline") return false;
            if (g.code == 70) return (g.asInt() & (8 | 16 | 64)) == 0;
        }
        return true;
    }

    void tables(size_t& p) {
        while (p < groups_.size() && at(p, 0, "TABLE")) {
            Record hr = record(p);
            TableDef t;
            t.line = hr.line;
            t.table = std::make_unique<SymbolTable>();
            readObject(*t.table, hr.groups, version_);
            while (p < groups_.size() && groups_[p].code == 0 && !at(p, 0, "ENDTAB")) {
                if (at(p, 0, "ENDSEC") || at(p, 0, "TABLE")) fail(lineAt(p), "table " + t.table->name + " is not closed");
                Record r = record(p);
                t.records.push_back(make(r, false));
            }
            if (!at(p, 0, "ENDTAB")) fail(lineAt(p), "table " + t.table->name + " is not closed");
            ++p;
            tables_.push_back(std::move(t));
        }
    }

    void blocks(size_t& p) {
        while (p < groups_.size() && at(p, 0, "BLOCK")) {
            Record br = record(p);
            BlockDef b;
            b.line = br.line;
            b.info = std::make_unique<BlockTableRecord>();
            readBlockBegin(*b.info, br.groups);
            b.entities = entities(p, "ENDBLK");
            if (!at(p, 0, "ENDBLK")) fail(lineAt(p), "block " + b.info->name + " is not closed");
            Record er = record(p);
            readBlockEnd(*b.info, er.groups);
            blocks_.push_back(std::move(b));
        }
    }

    void readBlockBegin(BlockTableRecord& b, std::span<const Group> gs) {
        bool seenSub = false;
        for (size_t i = 0; i < gs.size(); ++i) {
            const Group& g = gs[i];
            if (g.code == 1001) {
                b.beginXdata.assign(gs.begin() + static_cast<std::ptrdiff_t>(i), gs.end());
                break;
            }
            switch (g.code) {
            case 5: b.beginHandle = g.asHandle(); break;
            case 330: if (!seenSub) break; b.beginExtras.push_back(g); break;
            case 100: seenSub = true; break;
            case 8: b.beginLayer = g.value; break;
            case 67: break;
            case 2: b.name = g.value; break;
            case 3: if (b.name.empty()) b.name = g.value; break;
            case 70: b.flags = static_cast<int>(dxf::parseInt(g)); break;
            case 10: b.basePoint.x = dxf::parseReal(g); break;
            case 20: b.basePoint.y = dxf::parseReal(g); break;
            case 30: b.basePoint.z = dxf::parseReal(g); break;
            case 1: b.xrefPath = g.value; break;
            case 4: b.description = g.value; break;
            default: b.beginExtras.push_back(g); break;
            }
        }
        if (b.name.empty()) fail(gs.empty() ? 0 : gs[0].line, "BLOCK without a name");
    }

    void readBlockEnd(BlockTableRecord& b, std::span<const Group> gs) {
        bool seenSub = false;
        for (const Group& g : gs) {
            switch (g.code) {
            case 5: b.endHandle = g.asHandle(); break;
            case 100: seenSub = true; break;
            case 330: if (seenSub) b.endExtras.push_back(g); break;
            case 8: case 67: break;
            default: b.endExtras.push_back(g); break;
            }
        }
    }

    std::vector<EntityNode> entities(size_t& p, std::string_view end) {
        std::vector<EntityNode> out;
        // The open INSERT or POLYLINE whose ATTRIBs or VERTEXes follow.
        long parent = -1;
        bool rawParent = false;
        while (p < groups_.size() && groups_[p].code == 0 && !at(p, 0, end) && !at(p, 0, "ENDSEC")) {
            if (at(p, 0, "EOF") || at(p, 0, "SECTION")) break;
            Record r = record(p);
            bool part = r.type == "ATTRIB" || r.type == "VERTEX" || r.type == "SEQEND";
            if (parent >= 0 && part) {
                EntityNode& pn = out[static_cast<size_t>(parent)];
                std::unique_ptr<DbObject> o = make(r, true);
                if (r.type == "SEQEND" && dynamic_cast<SequenceEnd*>(o.get())) {
                    pn.seqend = std::move(o);
                    parent = -1;
                } else if ((dynamic_cast<BlockReference*>(pn.obj.get()) && dynamic_cast<Attribute*>(o.get())) ||
                           (dynamic_cast<Polyline2d*>(pn.obj.get()) && dynamic_cast<Vertex2d*>(o.get()))) {
                    pn.children.push_back(std::move(o));
                } else {
                    out.push_back({std::move(o), {}, nullptr});
                }
                continue;
            }
            if (rawParent && part) {
                // The parts of a polyline the host keeps raw stay raw, in order.
                out.push_back({makeRaw(r, true), {}, nullptr});
                if (r.type == "SEQEND") rawParent = false;
                continue;
            }
            EntityNode n;
            n.obj = make(r, true);
            parent = -1;
            rawParent = false;
            auto* ref = dynamic_cast<BlockReference*>(n.obj.get());
            if ((ref && ref->attributesFollow) || dynamic_cast<Polyline2d*>(n.obj.get())) {
                parent = static_cast<long>(out.size());
            } else {
                rawParent = r.type == "POLYLINE";
            }
            out.push_back(std::move(n));
        }
        return out;
    }

    std::unique_ptr<DbObject> makeRaw(const Record& r, bool entity) {
        auto raw = std::make_unique<RawObject>(r.type, entity);
        bool seenSub = false, ownerSet = false, handleSet = false;
        for (const Group& g : r.groups) {
            if (!seenSub && !handleSet && (g.code == 5 || g.code == 105)) {
                raw->handle = g.asHandle();
                handleSet = true;
                continue;
            }
            if (!seenSub && !ownerSet && g.code == 330) {
                raw->owner = g.asHandle();
                ownerSet = true;
                continue;
            }
            if (g.code == 100) seenSub = true;
            raw->groups.push_back(g);
        }
        return raw;
    }

    void objects(size_t& p) {
        while (p < groups_.size() && groups_[p].code == 0 && !at(p, 0, "ENDSEC") && !at(p, 0, "EOF")) {
            Record r = record(p);
            std::unique_ptr<DbObject> o = make(r, false);
            // A table or a table record belongs in TABLES; here it is kept as
            // written, so that a save does not lose it.
            if (dynamic_cast<SymbolTable*>(o.get()) || dynamic_cast<SymbolTableRecord*>(o.get())) o = makeRaw(r, false);
            objects_.push_back(std::move(o));
        }
    }

    // ---- commit: handles first, then ownership

    void commit() {
        std::vector<Handle*> all;
        auto node = [&](EntityNode& n) {
            all.push_back(&n.obj->handle);
            for (auto& c : n.children) all.push_back(&c->handle);
            if (n.seqend) all.push_back(&n.seqend->handle);
        };
        for (auto& t : tables_) {
            all.push_back(&t.table->handle);
            for (auto& r : t.records) all.push_back(&r->handle);
        }
        for (auto& b : blocks_) {
            all.push_back(&b.info->beginHandle);
            all.push_back(&b.info->endHandle);
            for (auto& n : b.entities) node(n);
        }
        for (auto& n : entities_) node(n);
        for (auto& o : objects_) all.push_back(&o->handle);

        std::unordered_set<Handle> used;
        std::vector<Handle*> fresh;
        Handle maxHandle = 0;
        for (Handle* h : all) {
            // A handle past the range kept would leave no room for new ones.
            if (*h && *h <= Database::kMaxHandle && used.insert(*h).second) maxHandle = std::max(maxHandle, *h);
            else fresh.push_back(h);
        }
        Handle next = std::max(maxHandle + 1, handseed_);
        if (next == 0) next = 1;
        if (fresh.size() > Database::kMaxHandle - next + 1) fail(0, "the drawing has no free handle left");
        for (Handle* h : fresh) *h = next++;
        db_->raiseHandseed(next - 1);

        for (auto& t : tables_) commitTable(t);
        for (auto& b : blocks_) commitBlock(b);
        for (auto& n : entities_) {
            BlockTableRecord* target = nullptr;
            if (auto* ow = db_->get<BlockTableRecord>(n.obj->owner); ow && ow->isLayout()) target = ow;
            auto* e = dynamic_cast<Entity*>(n.obj.get());
            bool paper = e ? e->paperSpace != 0 : false;
            if (!e) {
                for (const Group& g : static_cast<RawObject&>(*n.obj).groups) {
                    if (g.code == 67 && g.asInt() == 1) paper = true;
                }
            }
            if (!target) target = paper ? layoutBlock("*Paper_Space") : layoutBlock("*Model_Space");
            commitEntity(target, n);
        }
        bool first = true;
        for (auto& o : objects_) {
            Handle h = o->handle, ow = o->owner;
            DbObject* p = db_->add(std::move(o), ow, h);
            if (first && dynamic_cast<Dictionary*>(p)) db_->setNamedObjects(p->handle);
            first = false;
        }
    }

    BlockTableRecord* layoutBlock(const char* name) {
        if (BlockTableRecord* b = db_->block(name)) return b;
        return db_->addBlock(name);
    }

    void commitTable(TableDef& t) {
        static const TableKind kinds[] = {TableKind::VPort, TableKind::LineType, TableKind::Layer,
                                          TableKind::Style, TableKind::View, TableKind::Ucs,
                                          TableKind::AppId, TableKind::DimStyle, TableKind::BlockRecord};
        int kind = -1;
        for (int k = 0; k < kTableCount; ++k) {
            if (sameName(t.table->name, tableName(kinds[k]))) kind = k;
        }
        if (kind < 0) return;  // a table no reader knows: dropped
        TableKind tk = kinds[kind];
        SymbolTable* table = db_->table(tk);
        if (!table) {
            t.table->records.clear();
            Handle th = t.table->handle;
            table = static_cast<SymbolTable*>(db_->add(std::move(t.table), 0, th));
            db_->setTable(tk, table->handle);
        }
        for (auto& r : t.records) {
            auto* rec = dynamic_cast<SymbolTableRecord*>(r.get());
            if (!rec || r->dxfName() != tableName(tk)) continue;  // a record of another table
            if (rec->name.empty() || db_->findRecord(tk, rec->name)) continue;
            Handle h = r->handle;
            db_->add(std::move(r), table->handle, h);
            table->records.push_back(h);
        }
    }

    void commitBlock(BlockDef& b) {
        std::string name = b.info->name;
        if (sameName(name, "$MODEL_SPACE")) name = "*Model_Space";
        else if (sameName(name, "$PAPER_SPACE")) name = "*Paper_Space";
        BlockTableRecord* rec = db_->block(name);
        if (!rec) rec = db_->addBlock(name);
        BlockTableRecord& in = *b.info;
        rec->flags = in.flags;
        rec->basePoint = in.basePoint;
        rec->xrefPath = in.xrefPath;
        rec->description = in.description;
        rec->beginLayer = in.beginLayer;
        rec->beginHandle = in.beginHandle;
        rec->endHandle = in.endHandle;
        rec->beginExtras = std::move(in.beginExtras);
        rec->endExtras = std::move(in.endExtras);
        rec->beginXdata = std::move(in.beginXdata);
        for (auto& n : b.entities) commitEntity(rec, n);
    }

    void commitEntity(BlockTableRecord* blk, EntityNode& n) {
        Handle h = n.obj->handle;
        DbObject* p = db_->add(std::move(n.obj), blk->handle, h);
        blk->entities.push_back(p->handle);
        if (auto* ref = dynamic_cast<BlockReference*>(p)) {
            for (auto& c : n.children) {
                Handle ch = c->handle;
                ref->attributes.push_back(db_->add(std::move(c), p->handle, ch)->handle);
            }
        } else if (auto* pl = dynamic_cast<Polyline2d*>(p)) {
            for (auto& c : n.children) {
                Handle ch = c->handle;
                pl->vertices.push_back(db_->add(std::move(c), p->handle, ch)->handle);
            }
        }
        // The end of an empty attribute sequence is dropped: nothing writes it back.
        auto* bare = dynamic_cast<BlockReference*>(p);
        if (bare && bare->attributes.empty()) n.seqend.reset();
        if (n.seqend) {
            Handle sh = n.seqend->handle;
            Handle s = db_->add(std::move(n.seqend), p->handle, sh)->handle;
            if (auto* ref = dynamic_cast<BlockReference*>(p)) ref->seqend = s;
            else if (auto* pl = dynamic_cast<Polyline2d*>(p)) pl->seqend = s;
        }
    }

    std::vector<Group> groups_;
    int version_ = 1009;
    dxf::CodePage codePage_;
    Handle handseed_ = 0;
    Database* db_ = nullptr;
    std::vector<TableDef> tables_;
    std::vector<BlockDef> blocks_;
    std::vector<EntityNode> entities_;
    std::vector<std::unique_ptr<DbObject>> objects_;
};

}  // namespace

std::unique_ptr<Database> readDxf(std::string_view content) {
    if (content.substr(0, 18) == "AutoCAD Binary DXF") throw DxfError("binary DXF files are not supported");
    // A byte-order mark is what some editors put before UTF-8 text.
    if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
    Reader r(content);
    return r.run();
}

std::unique_ptr<Database> readDxfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DxfError("cannot open " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    auto db = readDxf(ss.str());
    db->path = path;
    return db;
}

}  // namespace cad
