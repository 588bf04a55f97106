#pragma once
// The rights checks of the administration program. All but checkPrjFunRight2
// and isHaveSchedualeItem share one long-lived connection, opened at the first
// check and kept until the program ends.
#include <set>

#include "dataaccess/ado_wrapper.h"

namespace helm {

// Right and project-function numbers the program checks.
namespace rights {
inline constexpr int kRunProgram = 1;
inline constexpr int kUserManage = 3, kUserAdd = 4, kUserDelete = 5, kUserModify = 6;
inline constexpr int kDepartmentManage = 7, kDepartmentAdd = 8, kDepartmentDelete = 9,
                     kDepartmentModify = 10;
inline constexpr int kSpecialityManage = 11, kSpecialityAdd = 12, kSpecialityDelete = 13,
                     kSpecialitySave = 14;
inline constexpr int kProjectRoleManage = 15, kProjectRoleAdd = 16, kProjectRoleDelete = 17,
                     kProjectRoleEdit = 18;
inline constexpr int kProjectTypeManage = 19, kProjectTypeAdd = 20, kProjectTypeDelete = 21,
                     kProjectTypeEdit = 22;
inline constexpr int kBaseTypeManage = 23, kBaseTypeAdd = 24, kBaseTypeDelete = 25,
                     kBaseTypeEdit = 26;
inline constexpr int kStructTypeManage = 27, kStructTypeAdd = 28, kStructTypeDelete = 29,
                     kStructTypeEdit = 30;
inline constexpr int kStampTemplateManage = 31, kStampTemplateDelete = 33,
                     kStampTemplateModify = 34;
inline constexpr int kDrawingExport = 39;
inline constexpr int kSystemLog = 40, kProjectLogDelete = 41;
inline constexpr int kSystemOptions = 42;
inline constexpr int kRoleGroupManage = 43, kRoleGroupAdd = 44, kRoleGroupDelete = 45,
                     kRoleGroupProperties = 46;
inline constexpr int kRoleManage = 47, kRoleAdd = 48, kRoleDelete = 49, kRoleProperties = 50;
inline constexpr int kFileStateManage = 51, kFileStateAdd = 52, kFileStateDelete = 53;
inline constexpr int kServerAddressUpdate = 61, kServerAdd = 62, kServerDelete = 63,
                     kServerUpdate = 64;
inline constexpr int kProjectAdd = 71, kProjectDelete = 72, kProjectModify = 73,
                     kProjectStatus = 74, kProjectQuery = 75, kProjectLog = 76,
                     kSystemLogDelete = 77;
inline constexpr int kDesignFee = 78, kDesignFeeAdd = 79, kDesignFeeDelete = 80,
                     kDesignFeeModify = 81;
inline constexpr int kProjectPlan = 84, kProjectRights = 85, kStampAttrValues = 86;
inline constexpr int kSystemStatistics = 91, kProjectStatistics = 92, kOutputStatistics = 93;
inline constexpr int kPlanChange = 170;
inline constexpr int kBorrowLog = 200, kBorrowLogDelete = 201;
inline constexpr int kStdLayerManage = 211, kRedlineAndDrawingTypes = 212;
}  // namespace rights

// What a refused command or save tells the user.
inline constexpr const char* kNoRightMessage =
    "对不起,您没有进行此项操作的权限!有问题请与系统管理员联系解决!";

// The connection the checks share (and the role, group, user and project lists).
dataaccess::CAdoDatabase& RightsDatabase();

// 1 holds the right, 0 not, -1 database unreachable or the query failed.
int checkUserRight(int userId, int right);
// checkUserRight for a user whose standing is known: a system manager
// (isManager 1) holds every right; anyone else by the roles, without the
// standing read again.
int checkUserRightAs(int userId, int right, int isManager);
// Every right the user's roles hold, in one read: 1 read, -1 database
// unreachable or the query failed (rights untouched).
int UserRightIds(int userId, std::set<int>& rights);
// 1 for a system manager (priority 1), else 0 (also on failure).
int IsSysManager(int userId);
// 1 when the user organises the project, else 0. The user id comes first.
int IsPrjManager(int userId, int projectId);
// 1 manages or organises a project, 0 none, -1 on failure.
int checkProjCreater(int userId);
// 1 granted, 0 the project defines no project rights, -1 refused or on failure.
int checkPrjFunRight(int projectId, int userId, int function);
// 1 granted, else -1; on a connection of its own.
int checkPrjFunRight2(int projectId, int userId, int function);
// 1 when the installation offers the plan function, else 0.
int isHaveSchedualeItem();
// The project's md_status; -1 when there is none or on failure.
int getProjectStatus(int projectId);

}  // namespace helm
