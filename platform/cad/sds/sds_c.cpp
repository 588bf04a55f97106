// The C face: resbuf chains and two-long names over cad::sds.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "cad/sds.h"
#include "cad/sds_resbuf.h"

namespace sds = cad::sds;

namespace {

// Entity names and selection sets share the two-long sds_name form, and the second long tells them
// apart. putSet stores this tag there and putName stores 0, so setOf can refuse a name that holds
// an entity.
constexpr long kPickTag = 0x5353;  // second long of a selection-set name

// Looks at the first long alone and ignores the tag. A null pointer becomes a default ObjectId, so
// wrappers can pass an omitted name straight through.
sds::EntityName nameOf(const long* n) { return n ? cad::ObjectId{static_cast<std::uint64_t>(n[0])} : cad::ObjectId{}; }
// A null pointer or a second long other than kPickTag gives a default PickSet, so an entity name
// passed where a set is expected never has its id used as a set id.
sds::PickSet setOf(const long* n) { return n && n[1] == kPickTag ? sds::PickSet{static_cast<std::uint64_t>(n[0])} : sds::PickSet{}; }
// Writes both longs. The zero matters because a reused buffer may still carry kPickTag from an
// earlier set.
void putName(long* out, sds::EntityName e) {
    out[0] = static_cast<long>(e.value);
    out[1] = 0;
}
void putSet(long* out, sds::PickSet s) {
    out[0] = static_cast<long>(s.id);
    out[1] = kPickTag;
}

// The copy comes from malloc because sds_relrb releases strings with free; new[] here would break
// that pairing. The extra byte carries the terminator.
char* dup(const std::string& s) {
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// Converts one node and ignores rbnext. The union member to read is chosen by kindOf(restype), so
// restype must match the member the caller filled in. Codes with no value kind yield an item with
// just its code.
sds::Item itemOf(const sds_resbuf& rb) {
    int c = rb.restype;
    switch (sds::kindOf(c)) {
    case sds::ValueKind::Text: return sds::Item(c, rb.resval.rstring ? rb.resval.rstring : "");
    case sds::ValueKind::Real: return sds::Item(c, rb.resval.rreal);
    case sds::ValueKind::Short: return sds::Item(c, static_cast<int>(rb.resval.rint));
    case sds::ValueKind::Long: {
        sds::Item i(c);
        // Keeps 32 bits of the long: where long is 64 bits wide, 4294967297 arrives as 1.
        i.value = static_cast<std::int32_t>(rb.resval.rlong);
        return i;
    }
    case sds::ValueKind::Point2: return sds::Item(c, sds::Point2{rb.resval.rpoint[0], rb.resval.rpoint[1]});
    case sds::ValueKind::Point3: {
        sds::Item i(c);
        i.value = cad::Point3d{rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]};
        return i;
    }
    case sds::ValueKind::Name: return sds::Item(c, nameOf(rb.resval.rlname));
    case sds::ValueKind::Picks: return sds::Item(c, setOf(rb.resval.rlname));
    default: return sds::Item(c);
    }
}

// Inverse of itemOf for the value part. It leaves restype alone, so the caller has to set a
// matching code, and a kind without a value leaves resval as it was. Text is stored as a new heap
// string that the owner of the node must free.
void fill(sds_resbuf& rb, const sds::Item& it) {
    switch (it.kind()) {
    case sds::ValueKind::Text: rb.resval.rstring = dup(it.text()); break;
    case sds::ValueKind::Real: rb.resval.rreal = it.real(); break;
    case sds::ValueKind::Short: rb.resval.rint = static_cast<short>(it.integer()); break;
    case sds::ValueKind::Long: rb.resval.rlong = static_cast<long>(it.integer()); break;
    case sds::ValueKind::Point2:
    case sds::ValueKind::Point3: {
        // Both point kinds go through point(), so all three doubles of rpoint are written even for
        // a 2D code; itemOf reads back just the first two for Point2.
        cad::Point3d p = it.point();
        rb.resval.rpoint[0] = p.x;
        rb.resval.rpoint[1] = p.y;
        rb.resval.rpoint[2] = p.z;
        break;
    }
    case sds::ValueKind::Name: putName(rb.resval.rlname, it.name()); break;
    case sds::ValueKind::Picks: putSet(rb.resval.rlname, it.picks()); break;
    default: break;
    }
}

// Walks the chain without changing or freeing it, so the caller still owns it. A null chain gives
// an empty list.
sds::ResBuf listOf(const sds_resbuf* rb) {
    sds::ResBuf out;
    for (; rb; rb = rb->rbnext) out.push(itemOf(*rb));
    return out;
}

// Builds a newly allocated chain in list order, to be released with sds_relrb. An empty list gives
// null, which callers of the chain-returning functions cannot tell from a failure.
sds_resbuf* chainOf(const sds::ResBuf& list) {
    sds_resbuf* head = nullptr;
    // tail points at the link to fill next: first head itself, then the rbnext of the last node.
    // This appends without a special case for the first node.
    sds_resbuf** tail = &head;
    for (const sds::Item& it : list) {
        sds_resbuf* rb = sds_newrb(it.code);
        fill(*rb, it);
        *tail = rb;
        tail = &rb->rbnext;
    }
    return head;
}

// Reads (type, value) pairs until 0 or RTNONE.
sds::ResBuf readPairs(int type, va_list ap) {
    sds::ResBuf out;
    // The type is tested before any value is fetched, so the terminator needs no value after it,
    // and a leading 0 or RTNONE gives an empty list.
    while (type != 0 && type != RTNONE) {
        switch (sds::kindOf(type)) {
        case sds::ValueKind::Text: {
            const char* s = va_arg(ap, const char*);
            // A literal 0 would end the argument list, so callers write RTDXF0 for a group 0
            // string and it is stored here as code 0.
            out.push(sds::Item(type == RTDXF0 ? 0 : type, s ? s : ""));
            break;
        }
        case sds::ValueKind::Real: out.push(sds::Item(type, va_arg(ap, double))); break;
        // Variadic calls promote short to int, so int is the type that must be fetched here.
        case sds::ValueKind::Short: out.push(sds::Item(type, va_arg(ap, int))); break;
        case sds::ValueKind::Long: {
            sds::Item i(type);
            // The caller must pass a real long, for example 70000L; a plain int would be fetched
            // with the wrong type.
            i.value = static_cast<std::int32_t>(va_arg(ap, long));
            out.push(i);
            break;
        }
        case sds::ValueKind::Point2:
        case sds::ValueKind::Point3: {
            // Points are passed by address: two doubles for Point2, three for Point3. The
            // coordinates are copied, so the array need not outlive the call.
            const double* p = va_arg(ap, const double*);
            sds::Item i(type);
            if (sds::kindOf(type) == sds::ValueKind::Point2) i.value = sds::Point2{p[0], p[1]};
            else i.value = cad::Point3d{p[0], p[1], p[2]};
            out.push(i);
            break;
        }
        case sds::ValueKind::Name: out.push(sds::Item(type, nameOf(va_arg(ap, const long*)))); break;
        case sds::ValueKind::Picks: out.push(sds::Item(type, setOf(va_arg(ap, const long*)))); break;
        // Codes without a value consume no argument, so the next one is read as a type. Passing a
        // dummy value after such a code would shift every later pair.
        default: out.push(sds::Item(type)); break;
        }
        type = va_arg(ap, int);
    }
    return out;
}

// Caller buffers need room for 512 bytes: up to 511 of text plus the terminator. A 600-byte string
// is cut to its first 511 bytes, with the zero at out[511]. A null buffer is skipped.
void copyText(char* out, const std::string& s) {
    if (!out) return;
    size_t n = std::min<size_t>(s.size(), 511);
    std::memcpy(out, s.data(), n);
    out[n] = 0;
}

}  // namespace

extern "C" {

sds_resbuf* sds_newrb(int type) {
    // Zeroed memory gives a null rbnext and a null string, so a fresh node is already a complete
    // one-element chain and can be released before a value is set.
    auto* rb = static_cast<sds_resbuf*>(std::calloc(1, sizeof(sds_resbuf)));
    rb->restype = static_cast<short>(type);
    return rb;
}

// Frees the whole chain from rb onward; null is accepted. Text nodes are recognised by restype and
// their strings freed too, so those strings must come from malloc, and restype must not be changed
// to or from a text code while the value stays.
int sds_relrb(sds_resbuf* rb) {
    while (rb) {
        // The link is read before the node is freed, since rb cannot be touched afterwards.
        sds_resbuf* next = rb->rbnext;
        if (sds::kindOf(rb->restype) == sds::ValueKind::Text) std::free(rb->resval.rstring);
        std::free(rb);
        rb = next;
    }
    return RTNORM;
}

sds_resbuf* sds_buildlist(int type, ...) {
    va_list ap;
    va_start(ap, type);
    // ap is indeterminate once readPairs has consumed it, so the only thing left to do with it is
    // va_end.
    sds::ResBuf list = readPairs(type, ap);
    va_end(ap);
    return chainOf(list);
}

// Returns a new chain that the caller releases with sds_relrb, or null if the lookup does not
// return RTNORM.
sds_resbuf* sds_entget(const sds_name ent) {
    sds::ResBuf out;
    return sds::entget(nameOf(ent), out) == RTNORM ? chainOf(out) : nullptr;
}

sds_resbuf* sds_entgetx(const sds_name ent, const sds_resbuf* apps) {
    std::vector<std::string> names;
    // Collects application names from the text nodes of the chain; nodes of other kinds and null
    // strings are skipped, and a null chain gives an empty name list.
    for (; apps; apps = apps->rbnext)
        if (sds::kindOf(apps->restype) == sds::ValueKind::Text && apps->resval.rstring) names.push_back(apps->resval.rstring);
    sds::ResBuf out;
    return sds::entgetx(nameOf(ent), names, out) == RTNORM ? chainOf(out) : nullptr;
}

int sds_entmod(const sds_resbuf* list) { return sds::entmod(listOf(list)); }
int sds_entmake(const sds_resbuf* list) { return sds::entmake(listOf(list)); }

int sds_entmakex(const sds_resbuf* list, sds_name result) {
    sds::EntityName e;
    int r = sds::entmakex(listOf(list), e);
    // The result buffer is optional here: with null the entity is still made and the status
    // returned.
    if (r == RTNORM && result) putName(result, e);
    return r;
}

// A null ent is passed on as a default ObjectId. result is written on RTNORM alone, so on failure
// it keeps its old contents, and it must be non-null for success.
int sds_entnext(const sds_name ent, sds_name result) {
    sds::EntityName e;
    int r = sds::entnext(nameOf(ent), e);
    if (r == RTNORM) putName(result, e);
    return r;
}

int sds_entlast(sds_name result) {
    sds::EntityName e;
    int r = sds::entlast(e);
    if (r == RTNORM) putName(result, e);
    return r;
}

int sds_entdel(const sds_name ent) { return sds::entdel(nameOf(ent)); }
int sds_entupd(const sds_name ent) { return sds::entupd(nameOf(ent)); }
int sds_redraw(const sds_name ent, int mode) { return sds::redraw(nameOf(ent), mode); }
sds_resbuf* sds_getargs(void) { return chainOf(sds::getargs()); }

int sds_grdraw(const sds_point from, const sds_point to, int color, int highlight) {
    if (!from || !to) return RTERROR;
    return sds::grdraw({from[0], from[1], from[2]}, {to[0], to[1], to[2]}, color, highlight != 0);
}

int sds_grvecs(const sds_resbuf* vectors, const void* matrix) {
    (void)matrix;
    return sds::grvecs(listOf(vectors));
}

int sds_grtext(int box, const char* text, int highlight) { return sds::grtext(box, text ? text : "", highlight != 0); }

int sds_grread(int track, int* type, sds_resbuf* result) {
    int t = 0;
    sds::Item it;
    const int r = sds::grread(track != 0, t, it);
    // Returning early leaves both outputs untouched on failure. On success either may be null if
    // the caller does not want it.
    if (r != RTNORM) return r;
    if (type) *type = t;
    if (result) {
        result->restype = static_cast<short>(RT3DPOINT);
        fill(*result, it);
    }
    return RTNORM;
}

int sds_handent(const char* handle, sds_name result) {
    sds::EntityName e;
    // A null handle is answered with RTERROR without reaching the lookup, and the second test then
    // leaves result alone.
    int r = handle ? sds::handent(handle, e) : RTERROR;
    if (r == RTNORM) putName(result, e);
    return r;
}

sds_resbuf* sds_tblnext(const char* table, int rewind) {
    sds::ResBuf out;
    // The && chain is evaluated before the conditional, so a null table and a failed lookup both
    // end in null.
    return table && sds::tblnext(table, rewind != 0, out) == RTNORM ? chainOf(out) : nullptr;
}

sds_resbuf* sds_tblsearch(const char* table, const char* name, int setnext) {
    sds::ResBuf out;
    return table && name && sds::tblsearch(table, name, setnext != 0, out) == RTNORM ? chainOf(out) : nullptr;
}

int sds_tblobjname(const char* table, const char* name, sds_name result) {
    sds::EntityName e;
    int r = table && name ? sds::tblobjname(table, name, e) : RTERROR;
    if (r == RTNORM) putName(result, e);
    return r;
}

int sds_regapp(const char* app) { return app ? sds::regapp(app) : RTERROR; }

int sds_namedobjdict(sds_name result) {
    sds::EntityName e;
    int r = sds::namedobjdict(e);
    if (r == RTNORM) putName(result, e);
    return r;
}

sds_resbuf* sds_dictsearch(const sds_name dict, const char* key, int setnext) {
    sds::ResBuf out;
    // Just the key is checked for null; a null dict becomes a default ObjectId through nameOf.
    return key && sds::dictsearch(nameOf(dict), key, setnext != 0, out) == RTNORM ? chainOf(out) : nullptr;
}

sds_resbuf* sds_dictnext(const sds_name dict, int rewind) {
    sds::ResBuf out;
    return sds::dictnext(nameOf(dict), rewind != 0, out) == RTNORM ? chainOf(out) : nullptr;
}

int sds_dictadd(const sds_name dict, const char* key, const sds_name object) {
    return key ? sds::dictadd(nameOf(dict), key, nameOf(object)) : RTERROR;
}

int sds_dictremove(const sds_name dict, const char* key) { return key ? sds::dictremove(nameOf(dict), key) : RTERROR; }

int sds_ssget(const char* mode, const void* p1, const void* p2, const sds_resbuf* filter, sds_name ss) {
    // The untyped point arguments must each address three doubles, even when a 2D point is meant.
    auto pt = [](const void* p) {
        const double* d = static_cast<const double*>(p);
        return cad::Point3d{d[0], d[1], d[2]};
    };
    cad::Point3d a, b;
    if (p1) a = pt(p1);
    if (p2) b = pt(p2);
    sds::ResBuf f = listOf(filter);
    sds::PickSet s;
    // Absent points and an absent filter are passed as null rather than as zero points or an empty
    // list, so the callee can tell "not given" from "given but empty". a, b and f are locals whose
    // addresses stay valid for the call.
    int r = sds::ssget(mode ? mode : "", p1 ? &a : nullptr, p2 ? &b : nullptr, filter ? &f : nullptr, s);
    if (r == RTNORM) putSet(ss, s);
    return r;
}

int sds_sslength(const sds_name ss, long* length) { return length ? sds::sslength(setOf(ss), *length) : RTERROR; }

int sds_ssname(const sds_name ss, long index, sds_name ent) {
    sds::EntityName e;
    int r = sds::ssname(setOf(ss), index, e);
    if (r == RTNORM) putName(ent, e);
    return r;
}

// ss may be null or hold no set tag; setOf then supplies a default PickSet. The set reported back
// is written to result, which is separate from ss.
int sds_ssadd(const sds_name ent, const sds_name ss, sds_name result) {
    sds::PickSet out;
    int r = sds::ssadd(nameOf(ent), setOf(ss), out);
    if (r == RTNORM) putSet(result, out);
    return r;
}

int sds_ssdel(const sds_name ent, const sds_name ss) { return sds::ssdel(nameOf(ent), setOf(ss)); }
int sds_ssfree(const sds_name ss) { return sds::ssfree(setOf(ss)); }
// Turns a yes/no answer into a status: RTNORM means member, RTERROR means not a member.
int sds_ssmemb(const sds_name ent, const sds_name ss) { return sds::ssmemb(nameOf(ent), setOf(ss)) ? RTNORM : RTERROR; }

int sds_initget(int bits, const char* keywords) { return sds::initget(bits, keywords ? keywords : ""); }

int sds_getpoint(const sds_point base, const char* prompt, sds_point result) {
    cad::Point3d b, out;
    if (base) b = {base[0], base[1], base[2]};
    // Without a base point the callee gets null, not the origin, so b's default value is never
    // taken for a real base.
    int r = sds::getpoint(base ? &b : nullptr, prompt ? prompt : "", out);
    if (r == RTNORM) {
        result[0] = out.x;
        result[1] = out.y;
        result[2] = out.z;
    }
    return r;
}

sds_real sds_angle(const sds_point from, const sds_point to) {
    return sds::angle({from[0], from[1], from[2]}, {to[0], to[1], to[2]});
}

int sds_getcorner(const sds_point base, const char* prompt, sds_point result) {
    // Unlike sds_getpoint, the base is mandatory, and the call fails before any prompt is issued.
    if (!base) return RTERROR;
    cad::Point3d out;
    int r = sds::getcorner({base[0], base[1], base[2]}, prompt ? prompt : "", out);
    if (r == RTNORM) {
        result[0] = out.x;
        result[1] = out.y;
        result[2] = out.z;
    }
    return r;
}

int sds_getstring(int spaces, const char* prompt, char* result) {
    std::string s;
    int r = sds::getstring(spaces != 0, prompt ? prompt : "", s);
    // result follows copyText's 512-byte rule and is unchanged when input fails.
    if (r == RTNORM) copyText(result, s);
    return r;
}

int sds_getint(const char* prompt, int* result) {
    int v = 0;
    int r = sds::getint(prompt ? prompt : "", v);
    // A null result still runs the prompt and returns its status; just the value is dropped.
    if (r == RTNORM && result) *result = v;
    return r;
}

int sds_getreal(const char* prompt, sds_real* result) {
    double v = 0;
    int r = sds::getreal(prompt ? prompt : "", v);
    if (r == RTNORM && result) *result = v;
    return r;
}

int sds_getkword(const char* prompt, char* result) {
    std::string s;
    int r = sds::getkword(prompt ? prompt : "", s);
    if (r == RTNORM) copyText(result, s);
    return r;
}

int sds_getinput(char* result) {
    copyText(result, sds::getinput());
    return RTNORM;
}

// Takes the same type/value pairs as sds_buildlist, ended by 0 or RTNONE, but hands the list over
// directly, so there is no chain to release.
int sds_command(int type, ...) {
    va_list ap;
    va_start(ap, type);
    sds::ResBuf list = readPairs(type, ap);
    va_end(ap);
    return sds::command(list);
}

int sds_cmd(const sds_resbuf* list) { return sds::command(listOf(list)); }

int sds_getvar(const char* name, sds_resbuf* result) {
    sds::ResBuf out;
    // Any failure, including a null argument, is reported as RTERROR; the underlying status is not
    // passed on.
    if (!name || !result || sds::getvar(name, out) != RTNORM) return RTERROR;
    const sds::Item& it = out.items().front();
    result->restype = static_cast<short>(it.code);
    // For a text variable this stores a heap string in the caller's node, which then owns it.
    // restype is set just before, so sds_relrb on a heap node would recognise and free the string.
    fill(*result, it);
    return RTNORM;
}

int sds_setvar(const char* name, const sds_resbuf* value) {
    // Uses the first node alone; anything linked after value is ignored.
    return name && value ? sds::setvar(name, itemOf(*value)) : RTERROR;
}

}  // extern "C"
