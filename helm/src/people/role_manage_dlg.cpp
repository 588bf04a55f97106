/*
 * Runs two list dialogs, one of roles and one of role groups, on top of CNamedListDlg, which gets
 * the control ids, right ids and failure text through the constructors here. List reads, checks
 * and deletes each open their own database connection for that one call, and report -1 when there
 * is none. Adding and editing go to a property dialog made on the stack for that one use.
 */
#include "people/role_manage_dlg.h"

#include "dbops/rights/roles.h"
#include "dbops/sql/conn.h"
#include "people/group_property_dlg.h"
#include "people/rights.h"
#include "people/role_properties_dlg.h"

namespace helmapp {

namespace {

// Rows are appended to out, which is not cleared here. The result is the loader's own count, or -1
// without a connection; Info needs the fields id, name and remark.
template <class Info>
int entriesOf(int (*load)(dbops::Conn&, std::vector<Info>&), std::vector<NamedEntry>& out) {
    dbops::Conn c = dbops::Conn::PerCall();
    std::vector<Info> rows;
    const int n = c.ok() ? load(c, rows) : -1;
    for (const auto& r : rows) out.push_back({r.id, r.name, r.remark});
    return n;
}

int withConn(int (*op)(dbops::Conn&, int), int id) {
    dbops::Conn c = dbops::Conn::PerCall();
    return c.ok() ? op(c, id) : -1;
}

}  // namespace

CRoleManageDlg::CRoleManageDlg(ui::Wnd* parent)
    : CNamedListDlg("CRoleManageDlg", "角色管理",
                    {IDC_LIST, IDC_NEW, IDC_DELETE, IDC_PROPERTIES, helm::rights::kRoleAdd,
                     helm::rights::kRoleDelete, helm::rights::kRoleProperties, "删除角色失败!"},
                    parent) {}

int CRoleManageDlg::LoadEntries(std::vector<NamedEntry>& entries) {
    return entriesOf<dbops::RoleInfo>(&dbops::getAllRoles, entries);
}

// The result of DoModal is not used: CRolePropertiesDlg stays open after saving a new role, so
// roles may have been stored even when it ends with Cancel.
void CRoleManageDlg::OnNew() {
    CRolePropertiesDlg dlg(this);
    dlg.DoModal();
}

bool CRoleManageDlg::OnProperties(int id) {
    CRolePropertiesDlg dlg(this);
    if (!dlg.SetRoleId(id)) return false;
    // A save refused over another workstation's change: the list too is read again.
    return dlg.DoModal() == ui::IDOK || dlg.m_bRefused;
}

std::string CRoleManageDlg::DeleteRefusal(int id) {
    // Just a result of 1 refuses; 0, or -1 for no connection, does not.
    return withConn(&dbops::isSysRole, id) == 1 ? "不能删除保留角色“系统管理员”" : "";
}

int CRoleManageDlg::DeleteEntry(int id) { return withConn(&dbops::delRole, id); }

CRoleGroupDlg::CRoleGroupDlg(ui::Wnd* parent)
    : CNamedListDlg("CRoleGroupDlg", "角色组管理",
                    {IDC_LIST, IDC_NEW, IDC_DELETE, IDC_PROPERTIES, helm::rights::kRoleGroupAdd,
                     helm::rights::kRoleGroupDelete, helm::rights::kRoleGroupProperties, "删除角色组失败!"},
                    parent) {}

int CRoleGroupDlg::LoadEntries(std::vector<NamedEntry>& entries) {
    return entriesOf<dbops::GroupInfo>(&dbops::getAllGroups, entries);
}

void CRoleGroupDlg::OnNew() {
    CGroupPropertyDlg dlg(this);
    dlg.DoModal();
}

bool CRoleGroupDlg::OnProperties(int id) {
    CGroupPropertyDlg dlg(this);
    return dlg.SetGroup(id) && dlg.DoModal() == ui::IDOK;
}

int CRoleGroupDlg::DeleteEntry(int id) { return withConn(&dbops::delGroup, id); }

}  // namespace helmapp
