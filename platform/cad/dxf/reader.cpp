#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/dxf_codec.h"
#include "generic.h"
#include "win/files.h"

namespace cad {
namespace {

using dxf::readObject;

inline std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

[[noreturn]] void fail(int line, const std::string& what) {
    throw DxfError("line " + std::to_string(line) + ": " + what);
}

// The text of a drawing, whole in memory or read from a file a piece at a
// time, handed out line by line. A line stays valid until the next is asked
// for: the reader keeps what it needs, so a file never has to be held whole.
class Source {
public:
    explicit Source(std::string_view text) : data_(text.data()), end_(text.size()) {}
    Source(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    // Back to the first byte; the first bytes are then in prefix().
    void rewind() {
        pos_ = 0;
        if (fd_ < 0) return;
        if (::lseek(fd_, 0, SEEK_SET) < 0) throw DxfError("cannot read " + path_);
        end_ = 0;
        eof_ = false;
        while (end_ < kPrefix && !eof_) fill();
    }
    std::string_view prefix() const { return {data_, end_}; }
    void skip(size_t n) { pos_ += n; }

    bool line(std::string_view& l) {
        for (;;) {
            if (pos_ < end_) {
                const char* b = data_ + pos_;
                if (const char* nl = lineEnd(b, end_ - pos_)) {
                    l = std::string_view(b, static_cast<size_t>(nl - b));
                    pos_ += l.size() + 1;
                    break;
                }
                if (eof_) {
                    l = std::string_view(b, end_ - pos_);
                    pos_ = end_;
                    break;
                }
            } else if (eof_) {
                return false;
            }
            fill();
        }
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        return true;
    }

    bool atEnd() {
        while (pos_ >= end_ && !eof_) fill();
        return pos_ >= end_;
    }

private:
    // Most lines of a drawing are a few bytes: the first sixteen are looked
    // at in one step, as a call to memchr costs more than the search.
    static const char* lineEnd(const char* b, size_t n) {
#if defined(__SSE2__)
        if (n >= 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
            unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
            if (m) return b + __builtin_ctz(m);
            return n > 16 ? static_cast<const char*>(std::memchr(b + 16, '\n', n - 16)) : nullptr;
        }
#endif
        return static_cast<const char*>(std::memchr(b, '\n', n));
    }

    static constexpr size_t kPrefix = 64;
    static constexpr size_t kChunk = 1 << 20;

    // More of the file behind what is not yet handed out; the buffer grows
    // only for a line longer than it.
    void fill() {
        if (fd_ < 0) {
            eof_ = true;
            return;
        }
        if (pos_ > 0) {
            std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
            end_ -= pos_;
            pos_ = 0;
        }
        if (end_ == cap_) {
            size_t cap = cap_ ? cap_ * 2 : kChunk;
            auto grown = std::make_unique_for_overwrite<char[]>(cap);
            if (end_) std::memcpy(grown.get(), buf_.get(), end_);
            buf_ = std::move(grown);
            cap_ = cap;
            data_ = buf_.get();
        }
        for (;;) {
            ssize_t n = ::read(fd_, buf_.get() + end_, cap_ - end_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw DxfError("cannot read " + path_);
            if (n == 0) eof_ = true;
            end_ += static_cast<size_t>(n);
            return;
        }
    }

    const char* data_ = nullptr;
    size_t pos_ = 0, end_ = 0;
    bool eof_ = true;
    int fd_ = -1;
    std::string path_;
    std::unique_ptr<char[]> buf_;
    size_t cap_ = 0;
};

// One group as it lies in the source.
struct Token {
    int code = 0;
    std::string_view value;
    int line = 0;
};

// The groups of a source in order, comments left out.
class Tokens {
public:
    explicit Tokens(Source& src) : src_(src) {}

    bool next(Token& t) {
        std::string_view codeLine;
        for (;;) {
            if (!src_.line(codeLine)) return false;
            ++line_;
            std::string_view c = trimmed(codeLine);
            if (c.empty() && src_.atEnd()) return false;
            int code = groupCode(c);
            if (code < 0) fail(line_, "invalid group code '" + std::string(c.substr(0, 20)) + "'");
            int codeAt = line_;
            if (!src_.line(t.value)) fail(codeAt, "group " + std::to_string(code) + " without a value");
            ++line_;
            if (code == 999) continue;  // comment
            t.code = code;
            t.line = codeAt;
            return true;
        }
    }

private:
    // The code of a group, or -1: an optional minus sign and decimal digits
    // naming 0 to 1071, as from_chars would read them.
    static int groupCode(std::string_view c) {
        size_t i = 0;
        bool negative = !c.empty() && c[0] == '-';
        if (negative) i = 1;
        if (i == c.size()) return -1;
        int v = 0;
        for (; i < c.size(); ++i) {
            unsigned d = static_cast<unsigned char>(c[i]) - '0';
            if (d > 9) return -1;
            if (v <= 1071) v = v * 10 + static_cast<int>(d);
        }
        if (v > 1071 || (negative && v != 0)) return -1;
        return v;
    }

    Source& src_;
    int line_ = 0;
};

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
    LazyVector<std::unique_ptr<DbObject>> children;  // attributes or vertices, mostly none
    std::unique_ptr<DbObject> seqend;
};

// The nodes of a section in blocks of their own. A deque's small blocks lay
// between the entities made beside them and, once freed, left holes that no
// later allocation filled: a large drawing held a twentieth more than its
// objects for as long as it stayed open.
class NodeList {
public:
    size_t size() const { return size_; }
    EntityNode& operator[](size_t i) { return chunks_[i / kChunk][i % kChunk]; }
    void push_back(EntityNode&& n) {
        // The first block grows as a small section needs; the others are
        // made whole at once.
        if (size_ > 0 && size_ % kChunk == 0) chunks_.emplace_back().reserve(kChunk);
        if (chunks_.empty()) chunks_.emplace_back();
        chunks_.back().push_back(std::move(n));
        ++size_;
    }
    template <class F>
    void forEach(F&& f) {
        for (auto& chunk : chunks_)
            for (EntityNode& n : chunk) f(n);
    }
    // Hands every node to f in order, letting each block go once it is done.
    template <class F>
    void drain(F&& f) {
        for (auto& chunk : chunks_) {
            for (EntityNode& n : chunk) f(n);
            std::vector<EntityNode>().swap(chunk);
        }
        chunks_.clear();
        size_ = 0;
    }

private:
    static constexpr size_t kChunk = 16384;
    std::vector<std::vector<EntityNode>> chunks_;
    size_t size_ = 0;
};

struct BlockDef {
    std::unique_ptr<BlockTableRecord> info;  // name, flags, base point, handles; merged into the record
    NodeList entities;
    int line = 0;
};

struct TableDef {
    std::unique_ptr<SymbolTable> table;
    std::vector<std::unique_ptr<DbObject>> records;
    int line = 0;
};

// The object as the type T, which nothing derives from: one comparison of
// its type description where a cast would walk the classes by name.
template <class T>
T* leaf(DbObject* o) {
    return o && &o->spec() == &T::classSpec() ? static_cast<T*>(o) : nullptr;
}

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
            if (auto* r = leaf<BlockReference>(db.object(h))) {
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
    explicit Reader(Source& src) : src_(src) {}

    std::unique_ptr<Database> run() {
        scan();
        start();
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

    void start() {
        src_.rewind();
        std::string_view head = src_.prefix();
        if (head.substr(0, 18) == "AutoCAD Binary DXF") throw DxfError("binary DXF files are not supported");
        // A byte-order mark is what some editors put before UTF-8 text.
        if (head.substr(0, 3) == "\xEF\xBB\xBF") src_.skip(3);
        tokens_.emplace(src_);
        has_ = false;
        lastLine_ = 0;
        next();
    }

    // A first pass over every group: a malformed group anywhere is the error
    // of the file, ahead of any other; the header gives the version and the
    // code page the strings are read in.
    void scan() {
        start();
        std::string page, versionError;
        int versionLine = 0;
        enum { None, Version, Page } pending = None;
        bool headerDone = false;
        for (; has_; next()) {
            const Token& t = tok_;
            if (pending == Version && versionError.empty()) {
                version_ = versionNumber(t.value);
                if (version_ < 1009 || version_ > 1032) {
                    versionError = "unsupported DXF version '" + std::string(t.value.substr(0, 20)) + "'";
                    versionLine = t.line;
                }
            } else if (pending == Page) {
                page = std::string(t.value);
            }
            pending = None;
            if (headerDone) continue;
            if (t.code == 0 && t.value == "ENDSEC") headerDone = true;
            else if (t.code == 9 && t.value == "$ACADVER") pending = Version;
            else if (t.code == 9 && t.value == "$DWGCODEPAGE") pending = Page;
        }
        if (!versionError.empty()) fail(versionLine, versionError);
        codePage_ = dxf::codePageFor(version_, page);
        decoding_ = true;
    }

    // The next group becomes the current one, its string decoded once the
    // code page is known.
    void next() {
        if (has_) lastLine_ = tok_.line;
        has_ = tokens_->next(tok_);
        if (!has_ || !decoding_ || groupType(tok_.code) != GroupType::String) return;
        for (char ch : tok_.value) {
            if (static_cast<unsigned char>(ch) >= 0x80 || ch == '\\' || ch == '^') {
                tok_.value = decodedOf(tok_.value);
                return;
            }
        }
    }

    // Short strings such as layer and block names come again and again: each
    // is converted once.
    std::string_view decodedOf(std::string_view raw) {
        if (raw.size() > kCachedString) {
            decoded_ = dxf::decodeString(raw, codePage_);
            return decoded_;
        }
        auto it = decodedCache_.find(raw);
        if (it != decodedCache_.end()) return it->second;
        if (decodedCache_.size() >= kCachedStrings) {
            decoded_ = dxf::decodeString(raw, codePage_);
            return decoded_;
        }
        return decodedCache_.emplace(std::string(raw), dxf::decodeString(raw, codePage_)).first->second;
    }

    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    static constexpr size_t kCachedString = 40, kCachedStrings = 4096;

    bool at(int code, std::string_view v) const { return has_ && tok_.code == code && trimmed(tok_.value) == v; }
    int code() const { return tok_.code; }
    std::string value(size_t n) const { return std::string(tok_.value.substr(0, n)); }
    int lineHere() const { return has_ ? tok_.line : lastLine_; }

    Group take() {
        Group g{tok_.code, std::string(tok_.value), tok_.line};
        next();
        return g;
    }

    // The record starting at the current 0 group, which moves past it. Its
    // groups are valid until the next record is read.
    Record record() {
        Record r;
        r.type = std::string(trimmed(tok_.value));
        r.line = tok_.line;
        for (char c : r.type) {
            if (static_cast<unsigned char>(c) < 0x20) fail(r.line, "invalid object type");
        }
        next();
        size_t n = 0;
        for (; has_ && tok_.code != 0; next(), ++n) {
            if (n == record_.size()) record_.emplace_back();
            Group& g = record_[n];
            g.code = tok_.code;
            g.value.assign(tok_.value);
            g.line = tok_.line;
        }
        r.groups = std::span<const Group>(record_.data(), n);
        return r;
    }

    void parseSections() {
        while (has_) {
            if (at(0, "EOF")) return;
            if (!at(0, "SECTION")) fail(lineHere(), "expected SECTION, found '" + value(30) + "'");
            int sectionLine = tok_.line;
            next();
            if (!has_ || code() != 2) fail(sectionLine, "SECTION without a name");
            std::string name(trimmed(tok_.value));
            next();
            if (name == "HEADER") header();
            else if (name == "CLASSES") classes();
            else if (name == "TABLES") tables();
            else if (name == "BLOCKS") blocks();
            else if (name == "ENTITIES") entities_ = entities("ENDSEC");
            else if (name == "OBJECTS") objects();
            else {
                while (has_ && !at(0, "ENDSEC")) next();
            }
            if (!at(0, "ENDSEC")) fail(lineHere(), "section " + name + " is not closed");
            next();
        }
        // A file cut off at a section boundary would read as a valid, smaller
        // drawing, and a save would write the loss over the source.
        fail(lineHere(), "the file ends without 0 / EOF: it is incomplete");
    }

    void header() {
        while (has_ && code() != 0) {
            if (code() != 9) {
                next();
                continue;
            }
            HeaderVariable v;
            v.name = std::string(trimmed(tok_.value));
            next();
            while (has_ && code() != 9 && code() != 0) v.groups.push_back(take());
            if (v.name == "$HANDSEED" && !v.groups.empty()) {
                // A seed past the range kept is ignored: the highest handle read sets it.
                Handle seed = v.groups[0].asHandle();
                handseed_ = seed <= Database::kMaxHandle ? seed : 0;
            }
            db_->header.push_back(std::move(v));
        }
    }

    void classes() {
        while (at(0, "CLASS")) {
            Record r = record();
            db_->classes.emplace_back(r.groups.begin(), r.groups.end());
        }
    }

    std::unique_ptr<DbObject> make(const Record& r, bool entity) {
        const ObjectSpec* spec = findSpec(r.type);
        if (spec && spec->isEntity == entity && !(r.type == "POLYLINE" && !is2dPolyline(r))) {
            std::unique_ptr<DbObject> o = spec->make();
            readObject(*o, r.groups, version_);
            if (auto* ref = leaf<BlockReference>(o.get())) {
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

    void tables() {
        while (at(0, "TABLE")) {
            Record hr = record();
            TableDef t;
            t.line = hr.line;
            t.table = std::make_unique<SymbolTable>();
            readObject(*t.table, hr.groups, version_);
            while (has_ && code() == 0 && !at(0, "ENDTAB")) {
                if (at(0, "ENDSEC") || at(0, "TABLE")) fail(lineHere(), "table " + t.table->name + " is not closed");
                Record r = record();
                t.records.push_back(make(r, false));
            }
            if (!at(0, "ENDTAB")) fail(lineHere(), "table " + t.table->name + " is not closed");
            next();
            tables_.push_back(std::move(t));
        }
    }

    void blocks() {
        while (at(0, "BLOCK")) {
            Record br = record();
            BlockDef b;
            b.line = br.line;
            b.info = std::make_unique<BlockTableRecord>();
            readBlockBegin(*b.info, br.groups);
            b.entities = entities("ENDBLK");
            if (!at(0, "ENDBLK")) fail(lineHere(), "block " + b.info->name + " is not closed");
            Record er = record();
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

    NodeList entities(std::string_view end) {
        NodeList out;
        // The open INSERT or POLYLINE whose ATTRIBs or VERTEXes follow.
        long parent = -1;
        bool rawParent = false;
        while (has_ && code() == 0 && !at(0, end) && !at(0, "ENDSEC")) {
            if (at(0, "EOF") || at(0, "SECTION")) break;
            Record r = record();
            bool part = r.type == "ATTRIB" || r.type == "VERTEX" || r.type == "SEQEND";
            if (parent >= 0 && part) {
                EntityNode& pn = out[static_cast<size_t>(parent)];
                std::unique_ptr<DbObject> o = make(r, true);
                if (r.type == "SEQEND" && leaf<SequenceEnd>(o.get())) {
                    pn.seqend = std::move(o);
                    parent = -1;
                } else if ((leaf<BlockReference>(pn.obj.get()) && leaf<Attribute>(o.get())) ||
                           (leaf<Polyline2d>(pn.obj.get()) && leaf<Vertex2d>(o.get()))) {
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
            auto* ref = leaf<BlockReference>(n.obj.get());
            if ((ref && ref->attributesFollow) || leaf<Polyline2d>(n.obj.get())) {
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

    void objects() {
        while (has_ && code() == 0 && !at(0, "ENDSEC") && !at(0, "EOF")) {
            Record r = record();
            std::unique_ptr<DbObject> o = make(r, false);
            // A table or a table record belongs in TABLES; here it is kept as
            // written, so that a save does not lose it.
            if (kindCast<SymbolTable>(o.get()) || kindCast<SymbolTableRecord>(o.get())) o = makeRaw(r, false);
            objects_.push_back(std::move(o));
        }
    }

    // ---- commit: handles first, then ownership

    void commit() {
        assignHandles();
        commitObjects();
    }

    // Every handle field of what was read, in reading order.
    template <class F>
    void forEachReadHandle(F&& fn) {
        auto node = [&](EntityNode& n) {
            fn(n.obj->handle);
            for (auto& c : n.children) fn(c->handle);
            if (n.seqend) fn(n.seqend->handle);
        };
        for (auto& t : tables_) {
            fn(t.table->handle);
            for (auto& r : t.records) fn(r->handle);
        }
        for (auto& b : blocks_) {
            fn(b.info->beginHandle);
            fn(b.info->endHandle);
            b.entities.forEach(node);
        }
        entities_.forEach(node);
        for (auto& o : objects_) fn(o->handle);
    }

    // The first object read with a handle keeps it; a later one with the
    // same handle, or without one, gets a fresh handle. Runs while every
    // object is still in the reader's lists, the peak of the read: the set
    // of handles seen is all it keeps beside them.
    void assignHandles() {
        size_t count = 0;
        forEachReadHandle([&](Handle&) { ++count; });
        size_t cap = 64;
        while (cap * 7 < count * 10) cap *= 2;
        std::vector<Handle> seen(cap, 0);  // open addressing; 0 is never kept
        size_t mask = cap - 1;
        std::vector<Handle*> fresh;
        Handle maxHandle = 0;
        forEachReadHandle([&](Handle& h) {
            // A handle past the range kept would leave no room for new ones.
            if (h == 0 || h > Database::kMaxHandle) {
                fresh.push_back(&h);
                return;
            }
            size_t i = static_cast<size_t>((h * 0x9E3779B97F4A7C15ull) >> 20) & mask;
            while (seen[i] != 0 && seen[i] != h) i = (i + 1) & mask;
            if (seen[i] == h) {
                fresh.push_back(&h);
                return;
            }
            seen[i] = h;
            maxHandle = std::max(maxHandle, h);
        });
        Handle next = std::max(maxHandle + 1, handseed_);
        if (next == 0) next = 1;
        if (fresh.size() > Database::kMaxHandle - next + 1) fail(0, "the drawing has no free handle left");
        for (Handle* h : fresh) *h = next++;
        db_->raiseHandseed(next - 1);
    }

    void commitObjects() {
        for (auto& t : tables_) commitTable(t);
        for (auto& b : blocks_) commitBlock(b);
        // Each node is let go once stored: the list does not stay beside the
        // finished drawing.
        entities_.drain([&](EntityNode& n) {
            BlockTableRecord* target = nullptr;
            if (auto* ow = db_->get<BlockTableRecord>(n.obj->owner); ow && ow->isLayout()) target = ow;
            auto* e = kindCast<Entity>(n.obj.get());
            bool paper = e ? e->paperSpace != 0 : false;
            if (!e) {
                for (const Group& g : static_cast<RawObject&>(*n.obj).groups) {
                    if (g.code == 67 && g.asInt() == 1) paper = true;
                }
            }
            if (!target) target = paper ? layoutBlock("*Paper_Space") : layoutBlock("*Model_Space");
            commitEntity(target, n);
        });
        bool first = true;
        for (auto& o : objects_) {
            Handle h = o->handle, ow = o->owner;
            DbObject* p = db_->add(std::move(o), ow, h);
            if (first && leaf<Dictionary>(p)) db_->setNamedObjects(p->handle);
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
            auto* rec = kindCast<SymbolTableRecord>(r.get());
            if (!rec || r->dxfName() != tableName(tk)) continue;  // a record of another table
            // The first record of a name is the one kept. The names this read
            // committed are all the table holds yet, so a set of them answers
            // without a look-up that would miss for every new record.
            std::string key = rec->name;
            for (char& c : key) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            if (rec->name.empty() || !committedNames_[kind].insert(std::move(key)).second) continue;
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
        // The unloaded state our writer kept: the reference stays unloaded.
        if (rec->isXref() && !rec->xdataFor(BlockTableRecord::kXrefStateApp).empty()) rec->xrefUnloaded = true;
        rec->removeXdata(BlockTableRecord::kXrefStateApp);
        b.entities.drain([&](EntityNode& n) { commitEntity(rec, n); });
    }

    void commitEntity(BlockTableRecord* blk, EntityNode& n) {
        Handle h = n.obj->handle;
        DbObject* p = db_->add(std::move(n.obj), blk->handle, h);
        blk->entities.push_back(p->handle);
        if (auto* ref = leaf<BlockReference>(p)) {
            for (auto& c : n.children) {
                Handle ch = c->handle;
                ref->attributes.push_back(db_->add(std::move(c), p->handle, ch)->handle);
            }
        } else if (auto* pl = leaf<Polyline2d>(p)) {
            for (auto& c : n.children) {
                Handle ch = c->handle;
                pl->vertices.push_back(db_->add(std::move(c), p->handle, ch)->handle);
            }
        }
        // The end of an empty attribute sequence is dropped: nothing writes it back.
        auto* bare = leaf<BlockReference>(p);
        if (bare && bare->attributes.empty()) n.seqend.reset();
        if (n.seqend) {
            Handle sh = n.seqend->handle;
            Handle s = db_->add(std::move(n.seqend), p->handle, sh)->handle;
            if (auto* ref = leaf<BlockReference>(p)) ref->seqend = s;
            else if (auto* pl = leaf<Polyline2d>(p)) pl->seqend = s;
        }
    }

    Source& src_;
    std::optional<Tokens> tokens_;
    Token tok_;
    bool has_ = false, decoding_ = false;
    int lastLine_ = 0;
    std::string decoded_;
    std::unordered_map<std::string, std::string, StringHash, std::equal_to<>> decodedCache_;
    std::vector<Group> record_;
    int version_ = 1009;
    dxf::CodePage codePage_;
    Handle handseed_ = 0;
    Database* db_ = nullptr;
    std::vector<TableDef> tables_;
    std::unordered_set<std::string> committedNames_[kTableCount];  // ASCII-lowered
    std::vector<BlockDef> blocks_;
    NodeList entities_;
    std::vector<std::unique_ptr<DbObject>> objects_;
};

}  // namespace

std::unique_ptr<Database> readDxf(std::string_view content) {
    Source src(content);
    return Reader(src).run();
}

std::string inputRefusal(int error) {
    if (error == EINVAL) return "not a regular file";
    return std::strerror(error);
}

std::unique_ptr<Database> readDxfFile(const std::string& path) {
    // A FIFO or a device named as a drawing is refused, never waited on. The
    // message says why; whoever shows it names the file.
    const win::InputFile file(path);
    if (!file.ok()) throw DxfError(inputRefusal(errno));
    Source src(file.fd(), path);
    auto db = Reader(src).run();
    db->path = path;
    return db;
}

}  // namespace cad
