// Pictures of the department, speciality, project-role, attribute-value and
// title-block dialogs as the program opens them, for a person to look at.
// Needs a display (the test run provides one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "controls/date_picker_dlg.h"
#include "projects/project_stamp_dlg.h"
#include "projects/stamp_template_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "ui/app.h"
#include "ui/tree_ctrl.h"

namespace ht {
namespace {

// Opens the reference-data dialogs on seeded rows, saves a picture of each and checks that the
// saving succeeded, not how the picture looks. Most dialogs are reached through main frame
// commands, while the project stamp and date picker dialogs are constructed directly. Each body is
// queued before its dialog opens, takes the picture and ends the dialog so that the modal call can
// return. The rows are inserted before the program starts.
class OrgDialogPictureTest : public ShellTest {};

TEST_P(OrgDialogPictureTest, ReferenceDataDialogs) {
    // An unset and an empty DISPLAY both skip the test; the null check comes first so that the
    // second getenv result can be dereferenced.
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ui::PinFonts();
    // Department 4 lies under 3, and 3 under 1, so the picture shows nested levels.
    exec("INSERT INTO department (id, name, pid) VALUES (2, '建筑所', 1), (3, '结构所', 1), (4, '结构一室', 3)");
    // Templates 1 and 10 share sfid 11, the one the stconfig row below is stored for; template 10
    // also carries pid 100, the code of the project level.
    exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (1, 'A系列图框', ' ', 0, 11, 0), "
         "(2, 'B系列图框', ' ', 0, 12, 0), (10, '厂区', ' ', 1, 11, 100)");
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (100, 0, '厂区')");
    exec("INSERT INTO stconfig (id, sfid, dwgflag, stleft, stright, sttop, stbottom, stinside, stoutside, "
         "stposition) VALUES (1, 11, 0, 25, 10, 10, 10, 1, 2, 0)");
    exec("INSERT INTO specialty_details (id, specialty, aid, name, flag) VALUES (1, 0, 5, '张三', 1), "
         "(2, 0, 5, '李四', 0)");
    storeUid(1);
    ASSERT_TRUE(start());

    struct Shot {
        int command;
        const char* cls;
        const char* name;
        int width, height;
    } shots[] = {
        {helmapp::ID_DEPARTMENT, "CDepartmentDlg", "department_dialog", 320, 400},
        {helmapp::ID_SPECIALTY, "CSpecialtyDlg", "specialty_dialog", 300, 360},
        {helmapp::ID_PROJECT_ROLE, "CProjectRoleDlg", "project_role_dialog", 460, 320},
        {helmapp::ID_STAMP_ATTR_VALUE, "CStampAttrValueDlg", "attr_value_dialog", 560, 380},
    };
    for (const Shot& s : shots) {
        // Reset for each dialog, so one that never opens fails the check below instead of
        // inheriting the previous success.
        bool shot = false;
        driver_->QueueDialog(s.cls, [&](ui::Dialog& d) {
            shot = SaveDialogPicture(d, s.name, GetParam(), s.width, s.height);
            d.EndDialog(ui::IDCANCEL);
        });
        ASSERT_TRUE(helmapp::theApp.GetMainFrame()->UserCommand(s.command));
        EXPECT_TRUE(shot) << s.name;
    }

    bool treeShot = false, configShot = false;
    driver_->QueueDialog("CStampTemplateDlg", [&](ui::Dialog& d) {
        treeShot = SaveDialogPicture(d, "stamp_template_dialog", GetParam(), 360, 420);
        auto& t = *d.Item<ui::TreeCtrl>(helmapp::CStampTemplateDlg::IDC_TREE);
        // The modify button acts on the selected item, so the template with the stconfig row is
        // clicked first. The tree's picture is already taken by then and shows the state on
        // opening.
        for (ui::HTREEITEM h = t.GetRootItem(); h; h = t.GetNextItemInOrder(h))
            if (t.GetItemText(h) == "A系列图框") t.UserClick(h);
        // Queued from inside the outer body because the modify button opens this dialog modally:
        // PressButton returns only after the inner body has ended it.
        driver_->QueueDialog("CStampConfigDlg", [&](ui::Dialog& c) {
            configShot = SaveDialogPicture(c, "stamp_config_dialog", GetParam(), 560, 300);
            c.EndDialog(ui::IDCANCEL);
        });
        d.PressButton(helmapp::CStampTemplateDlg::IDC_MODIFY);
        d.EndDialog(ui::IDCANCEL);
    });
    ASSERT_TRUE(helmapp::theApp.GetMainFrame()->UserCommand(helmapp::ID_STAMP_TEMPLATE));
    EXPECT_TRUE(treeShot);
    EXPECT_TRUE(configShot);

    bool stampShot = false, pickerShot = false;
    helmapp::CProjectStampDlg stamp("厂区", 100, "P-100", "厂区", "建设局", "王工", "厂区", "");
    // The mode is set between construction and DoModal, so the dialog already opens for editing.
    stamp.m_nMode = helmapp::CProjectStampDlg::kEdit;
    driver_->QueueDialog("CProjectStampDlg", [&](ui::Dialog& d) {
        stampShot = SaveDialogPicture(d, "project_stamp_dialog", GetParam(), 600, 420);
        d.EndDialog(ui::IDCANCEL);
    });
    stamp.DoModal();
    helmapp::CDatePickerDlg picker(nullptr, true);
    driver_->QueueDialog("CDatePickerDlg", [&](ui::Dialog& d) {
        pickerShot = SaveDialogPicture(d, "date_picker", GetParam(), 260, 220);
        d.EndDialog(ui::IDCANCEL);
    });
    picker.DoModal();
    EXPECT_TRUE(stampShot);
    EXPECT_TRUE(pickerShot);
    EXPECT_TRUE(driver_->Faults().empty());
}

ZT_INSTANTIATE_ENGINES(OrgDialogPictureTest);

}  // namespace
}  // namespace ht
