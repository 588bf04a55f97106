#pragma once
// The account and the security settings of the error-report upload: the file
// bugreport.ini beside config.ini, read only when it is the user's own file
// that nobody else may read, since it holds the account's password.
//
//   [UPLOAD]
//   user=zBugRpt          the account (this default when the key is missing)
//   password=...          given by the installation; never built in
//   CaFile=/path/ca.pem   certificates to check the server's against
//   AllowPlainFtp=1       a server without TLS may be used in the clear
#include <string>

namespace sheetguard {

struct UploadAccount {
    std::string user = "zBugRpt";
    std::string password;
    std::string caFile;
    bool allowPlainFtp = false;
};

inline constexpr const char* kUploadSettingsFile = "bugreport.ini";

// The settings; the defaults when the file is missing or refused.
UploadAccount ReadUploadAccount();

}  // namespace sheetguard
