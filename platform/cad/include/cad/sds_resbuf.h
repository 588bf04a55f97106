#pragma once
// The C face of the resbuf interface for IntelliCAD-style modules: resbuf
// chains, entity names and selection sets as two longs, and the calls of
// cad/sds.h. Lists a call returns belong to the caller (sds_relrb).
#include "cad/sds_link.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef double sds_real;
typedef sds_real sds_point[3];
typedef long sds_name[2];

// Type and result codes. sds_link.h's SDS_RTNORM is RTNORM.
enum {
    RTNONE = 5000,
    RTREAL = 5001,
    RTPOINT = 5002,
    RTSHORT = 5003,
    RTANG = 5004,
    RTSTR = 5005,
    RTENAME = 5006,
    RTPICKS = 5007,
    RTORINT = 5008,
    RT3DPOINT = 5009,
    RTLONG = 5010,
    RTVOID = 5014,
    RTLB = 5016,
    RTLE = 5017,
    RTDOTE = 5018,
    RTNIL = 5019,
    RTDXF0 = 5020,  // group code 0 in sds_buildlist, where 0 ends the list
    RTT = 5021,
    RTNORM = 5100,
    RTERROR = -5001,
    RTCAN = -5002,
    RTREJ = -5003,
    RTFAIL = -5004,
    RTKWORD = -5005,
};

struct sds_binary {
    short clen;
    char* buf;
};

union sds_u_val {
    sds_real rreal;
    sds_real rpoint[3];
    short rint;
    char* rstring;
    long rlname[2];
    long rlong;
    struct sds_binary rbinary;
};

struct sds_resbuf {
    struct sds_resbuf* rbnext;
    short restype;
    union sds_u_val resval;
};

struct sds_resbuf* sds_newrb(int type);
int sds_relrb(struct sds_resbuf* rb);
// A list from (type, value) pairs ended by 0 or RTNONE (RTDXF0 for group 0): strings as char*,
// reals as double, shorts and longs as int and long, points as sds_real*,
// names as long*.
struct sds_resbuf* sds_buildlist(int type, ...);

struct sds_resbuf* sds_entget(const sds_name ent);
struct sds_resbuf* sds_entgetx(const sds_name ent, const struct sds_resbuf* apps);
int sds_entmod(const struct sds_resbuf* list);
int sds_entmake(const struct sds_resbuf* list);
int sds_entmakex(const struct sds_resbuf* list, sds_name result);
int sds_entnext(const sds_name ent, sds_name result);
int sds_entlast(sds_name result);
int sds_entdel(const sds_name ent);
int sds_entupd(const sds_name ent);
// 3 highlight, 4 unhighlight, 1 redraw; ent null: 4 removes every highlight.
int sds_redraw(const sds_name ent, int mode);
// The function's arguments (a list the caller releases; none from this host).
struct sds_resbuf* sds_getargs(void);
int sds_grdraw(const sds_point from, const sds_point to, int color, int highlight);
// RTSHORT colours and point pairs; the transformation matrix is not applied.
int sds_grvecs(const struct sds_resbuf* vectors, const void* matrix);
// box -1 the status text, -2 the live coordinates.
int sds_grtext(int box, const char* text, int highlight);
// The next cursor move (type 5) or click (type 3) as a 3-D point in result.
int sds_grread(int track, int* type, struct sds_resbuf* result);
int sds_handent(const char* handle, sds_name result);

struct sds_resbuf* sds_tblnext(const char* table, int rewind);
struct sds_resbuf* sds_tblsearch(const char* table, const char* name, int setnext);
int sds_tblobjname(const char* table, const char* name, sds_name result);
int sds_regapp(const char* app);

int sds_namedobjdict(sds_name result);
struct sds_resbuf* sds_dictsearch(const sds_name dict, const char* key, int setnext);
struct sds_resbuf* sds_dictnext(const sds_name dict, int rewind);
int sds_dictadd(const sds_name dict, const char* key, const sds_name object);
int sds_dictremove(const sds_name dict, const char* key);

int sds_ssget(const char* mode, const void* p1, const void* p2, const struct sds_resbuf* filter, sds_name ss);
int sds_sslength(const sds_name ss, long* length);
int sds_ssname(const sds_name ss, long index, sds_name ent);
int sds_ssadd(const sds_name ent, const sds_name ss, sds_name result);
int sds_ssdel(const sds_name ent, const sds_name ss);
int sds_ssfree(const sds_name ss);
int sds_ssmemb(const sds_name ent, const sds_name ss);

sds_real sds_angle(const sds_point from, const sds_point to);
int sds_initget(int bits, const char* keywords);
int sds_getpoint(const sds_point base, const char* prompt, sds_point result);
int sds_getcorner(const sds_point base, const char* prompt, sds_point result);
int sds_getstring(int spaces, const char* prompt, char* result);  // result: at least 512 bytes
int sds_getint(const char* prompt, int* result);
int sds_getreal(const char* prompt, sds_real* result);
int sds_getkword(const char* prompt, char* result);  // result: at least 512 bytes
int sds_getinput(char* result);                      // result: at least 512 bytes

// Answers as sds_buildlist takes them, ended by 0 or RTNONE.
int sds_command(int type, ...);
int sds_cmd(const struct sds_resbuf* list);
int sds_getvar(const char* name, struct sds_resbuf* result);
int sds_setvar(const char* name, const struct sds_resbuf* value);

#ifdef __cplusplus
}
#endif
