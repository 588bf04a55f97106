/*
 * Fills a default-constructed account inside a callback that gets the path of the private settings
 * file, so when the callback does not run, the defaults are what the caller gets.
 */
#include "upload_account.h"

#include "dataaccess/connection_settings.h"
#include "win/profile.h"

namespace sheetguard {

UploadAccount ReadUploadAccount() {
    UploadAccount a;
    dataaccess::ReadPrivateProfile(kUploadSettingsFile, [&](const std::string& path) {
        const std::string user = win::GetPrivateProfileString("UPLOAD", "user", "", path);
        // An empty or missing user keeps the built-in account name.
        if (!user.empty()) a.user = user;
        a.password = win::GetPrivateProfileString("UPLOAD", "password", "", path);
        a.caFile = win::GetPrivateProfileString("UPLOAD", "CaFile", "", path);
        a.allowPlainFtp = win::GetPrivateProfileInt("UPLOAD", "AllowPlainFtp", 0, path) == 1;
    });
    return a;
}

}  // namespace sheetguard
