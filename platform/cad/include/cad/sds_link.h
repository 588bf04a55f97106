#pragma once
// The request loop of an IntelliCAD-style module: the handshake with the host
// (sds_init, sds_link, sds_getfuncode) and the definition of its functions;
// "c:NAME" defines the command NAME. The resbuf face builds on this header.
#ifdef __cplusplus
extern "C" {
#endif

// Requests the host sends.
enum {
    RQXLOAD = 100,  // load: define the functions
    RQXUNLD = 101,  // unload
    RQSUBR = 102,   // run the function of sds_getfuncode()
    RQSAVE = 103,
    RQEND = 104,
    RQQUIT = 105,
};
// Replies of the module.
enum { RSRSLT = 1, RSERR = 3 };

#ifndef SDS_RTNORM_DEFINED
#define SDS_RTNORM_DEFINED
enum { SDS_RTNORM = 5100, SDS_RTERROR = -5001 };
#endif

// The application name (at most 512 bytes with its NUL), the main window and
// the module's instance, as the host knows them.
void SDS_GetGlobals(char* appName, void** mainWindow, void** instance);
void* sds_getmainhwnd(void);
int sds_init(int argc, char** argv);
// Sends the reply and waits for the next request, which it returns; the
// host's event loop runs during the wait. A negative value is a bad status.
int sds_link(int reply);
int sds_getfuncode(void);
int sds_defun(const char* name, int funcode);
int sds_undef(const char* name, int funcode);
int sds_fail(const char* message);
int sds_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Ends the application: its request loop is left at once.
void sds_exit(int status);

#ifdef __cplusplus
}
#endif
