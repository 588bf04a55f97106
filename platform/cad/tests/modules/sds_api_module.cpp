// A test module of the IntelliCAD kind that works through the resbuf calls:
// SDSMAKE builds a block with an attribute, a reference to it, a line with
// extended data and an xrecord in the named-object dictionary; SDSCHECK reads
// them back through selection sets, entget and dictsearch; SDSDLG opens a dialog.
#include <cstring>

#include "cad/sds_resbuf.h"
#include "ui/dialog.h"

namespace {

// Works in three stages: the block with its reference, the tagged line, then the xrecord. A
// failure ends the work and is returned, but objects made by earlier stages stay in the drawing.
int makeAll() {
    sds_point base;
    if (sds_getpoint(nullptr, "Insertion point:", base) != RTNORM) return RTERROR;
    char who[512];
    if (sds_getstring(1, "Name:", who) != RTNORM) return RTERROR;

    sds_point origin = {0, 0, 0}, far = {10, 5, 0}, tagAt = {1, 1, 0};
    // The lists go to sds_entmake in this order because it builds complex entities piece by piece:
    // BLOCK to ENDBLK encloses the definition, INSERT to SEQEND the reference and its attribute.
    // The 66 group with 1 on the INSERT announces that attributes follow.
    struct Step {
        sds_resbuf* list;
    } steps[] = {
        {sds_buildlist(RTDXF0, "BLOCK", 2, "SDSBLK", 70, 2, 10, origin, 0)},
        {sds_buildlist(RTDXF0, "LINE", 8, "0", 10, origin, 11, far, 0)},
        {sds_buildlist(RTDXF0, "ATTDEF", 10, tagAt, 40, 2.5, 1, "", 3, "Name?", 2, "NAME", 70, 0, 0)},
        {sds_buildlist(RTDXF0, "ENDBLK", 0)},
        {sds_buildlist(RTDXF0, "INSERT", 2, "SDSBLK", 8, "SDS_REFS", 10, base, 66, 1, 0)},
        {sds_buildlist(RTDXF0, "ATTRIB", 10, tagAt, 40, 2.5, 1, who, 2, "NAME", 70, 0, 0)},
        {sds_buildlist(RTDXF0, "SEQEND", 0)},
    };
    int r = RTNORM;
    for (auto& s : steps) {
        // After a failure no further list is made, but the loop runs on so that each list is still
        // released.
        if (r == RTNORM) r = sds_entmake(s.list);
        sds_relrb(s.list);
    }
    if (r != RTNORM) return r;

    // The name is registered before the line is made, because extended data needs a registered
    // application.
    sds_regapp("ZUNRO_SDS");
    sds_point a = {100, 100, 0}, b = {120, 100, 0};
    // The -3 opens the extended data, and 1001 names the application that owns the 1000 and 1070
    // groups after it.
    sds_resbuf* line = sds_buildlist(RTDXF0, "LINE", 8, "SDS_LINES", 10, a, 11, b, -3, 1001, "ZUNRO_SDS", 1000, "tagged", 1070, 7, 0);
    r = sds_entmake(line);
    sds_relrb(line);
    if (r != RTNORM) return r;

    sds_name nod, xrec;
    sds_resbuf* xr = sds_buildlist(RTDXF0, "XRECORD", 100, "AcDbXrecord", 1, who, 40, 1.5, 0);
    // sds_entmakex makes the object without an owner. The sds_dictadd call below gives it one,
    // under the key that check looks up.
    r = sds_entmakex(xr, xrec);
    sds_relrb(xr);
    if (r != RTNORM || sds_namedobjdict(nod) != RTNORM) return RTERROR;
    if (sds_dictadd(nod, "SDS_INFO", xrec) != RTNORM) return RTERROR;
    sds_printf("made\n");
    return RTNORM;
}

// Returns the first group with the code, or null. The result points into the caller's list, so it
// must not be used after sds_relrb has freed that list.
const sds_resbuf* item(const sds_resbuf* rb, int code) {
    for (; rb; rb = rb->rbnext)
        if (rb->restype == code) return rb;
    return nullptr;
}

// Expects the drawing left by makeAll and prints what it finds, so SDSMAKE has to run first.
int check() {
    sds_name ss, ent;
    long n = 0;
    sds_resbuf* filter = sds_buildlist(RTDXF0, "INSERT", 2, "SDSBLK", 0);
    int r = sds_ssget("X", nullptr, nullptr, filter, ss);
    sds_relrb(filter);
    // Exactly one reference to SDSBLK may exist. Running SDSMAKE twice would make n 2 and fail
    // here.
    if (r != RTNORM || sds_sslength(ss, &n) != RTNORM || n != 1 || sds_ssname(ss, 0, ent) != RTNORM) return RTERROR;
    sds_resbuf* ref = sds_entget(ent);
    const sds_resbuf* at = item(ref, 10);
    sds_printf("insert %s at %g,%g on %s\n", item(ref, 2)->resval.rstring, at->resval.rpoint[0], at->resval.rpoint[1],
               item(ref, 8)->resval.rstring);
    sds_relrb(ref);
    sds_name attr;
    // The entity that follows an INSERT with attributes is its first attribute.
    if (sds_entnext(ent, attr) != RTNORM) return RTERROR;
    sds_resbuf* att = sds_entget(attr);
    sds_printf("%s %s=%s\n", item(att, 0)->resval.rstring, item(att, 2)->resval.rstring, item(att, 1)->resval.rstring);
    sds_relrb(att);
    // The set is freed here because ss is filled anew by the window selection below.
    sds_ssfree(ss);

    // The window from (90,90) to (130,110) fully encloses the tagged line, which runs from
    // (100,100) to (120,100).
    sds_point p1 = {90, 90, 0}, p2 = {130, 110, 0};
    if (sds_ssget("W", p1, p2, nullptr, ss) != RTNORM || sds_ssname(ss, 0, ent) != RTNORM) return RTERROR;
    // sds_entgetx returns extended data only for the applications named in this list.
    sds_resbuf* apps = sds_buildlist(RTSTR, "ZUNRO_SDS", 0);
    sds_resbuf* line = sds_entgetx(ent, apps);
    sds_relrb(apps);
    const sds_resbuf* app = item(line, 1001);
    // The groups follow each other as 1001, 1000, 1070, so one step from app gives "tagged" and
    // two give 7. Without extended data the line shows "-", "-" and -1.
    sds_printf("window %s xdata %s %s %d\n", item(line, 0)->resval.rstring, app ? app->resval.rstring : "-",
               app ? app->rbnext->resval.rstring : "-", app ? app->rbnext->rbnext->resval.rint : -1);
    sds_relrb(line);
    sds_ssfree(ss);

    sds_name nod;
    sds_namedobjdict(nod);
    sds_resbuf* xr = sds_dictsearch(nod, "SDS_INFO", 0);
    if (!xr) return RTERROR;
    sds_printf("xrecord %s %g\n", item(xr, 1)->resval.rstring, item(xr, 40)->resval.rreal);
    sds_relrb(xr);
    sds_resbuf* style = sds_tblsearch("LAYER", "SDS_REFS", 0);
    // makeAll never creates this layer itself. It merely names it on the INSERT, so this shows
    // whether the layer came into being that way.
    sds_printf("layer %s\n", style ? item(style, 2)->resval.rstring : "missing");
    sds_relrb(style);
    // The status of the zoom becomes the result of the whole check. RTNONE ends the argument list.
    return sds_command(RTSTR, "zoom", RTSTR, "e", RTNONE);
}

class CSdsTestDlg : public ui::Dialog {
public:
    CSdsTestDlg() : ui::Dialog("CSdsTestDlg", "SDS") {}
};

int dialog() {
    CSdsTestDlg dlg;
    sds_printf("dialog=%d\n", dlg.DoModal());
    return RTNORM;
}

struct Entry {
    const char* name;
    int (*fn)();
};
// A row's index is the function code given to sds_defun and later returned by sds_getfuncode, so
// both uses must keep the same order.
const Entry kTable[] = {{"c:SDSMAKE", makeAll}, {"c:SDSCHECK", check}, {"c:SDSDLG", dialog}};

}  // namespace

extern "C" __attribute__((visibility("default"))) void SDS_EntryPoint() {
    char appName[512];
    SDS_GetGlobals(appName, nullptr, nullptr);
    char* argv[] = {appName};
    sds_init(1, argv);
    int reply = RSRSLT;
    for (;;) {
        // Each pass hands over the reply to the previous request and waits for the next one. The
        // first reply, RSRSLT, only starts the exchange.
        int req = sds_link(reply);
        if (req < 0) sds_exit(-1);
        reply = RSRSLT;
        if (req == RQXLOAD) {
            for (int i = 0; i < 3; ++i)
                if (sds_defun(kTable[i].name, i) != RTNORM) reply = RSERR;
        } else if (req == RQSUBR) {
            int code = sds_getfuncode();
            // The range is tested before the table is indexed. A code outside 0 to 2, or a
            // function that does not return RTNORM, yields RSERR.
            reply = code >= 0 && code < 3 && kTable[code].fn() == RTNORM ? RSRSLT : RSERR;
        }
    }
}
