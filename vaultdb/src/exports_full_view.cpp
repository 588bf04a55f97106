// The library's only window: the full view of one drawing file.
#include "full_view_dlg.h"
#include "library.h"
#include "ui/app.h"

VAULTDB_EXPORT void StampFullView(std::string path) {
    vaultdb::GuardVoid([&] {
        ui::EnsureApplication();
        vaultdb::CFullViewDlg dlg(nullptr);
        dlg.m_filePath = path;
        dlg.DoModal();
    });
}
