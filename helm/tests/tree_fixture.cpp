/*
 * Seeds project rows, starts the program on them and reads its project list, tree and member grid
 * back as plain values. The readers go through the views that the running program owns, so startAs
 * must come before them.
 */
#include "tree_fixture.h"

#include <algorithm>

#include "admin/system_settings.h"
#include "shell/helm_app.h"

namespace ht {

void TreeTest::addProject(const Project& p) {
    exec("INSERT INTO projects (id, name, prjnumber, pstatus, organizer, begintime, type) "
         "VALUES (?, ?, ?, ?, ?, ?, ?)",
         {p.id, p.name, p.number, p.status, p.organizer, adodb::Variant::Date(*win::DateTime::Parse(p.begin)),
          p.type});
    // The hierarchy lives in this second row: id 2 with parent 1 gives ccode 2, pcode 1; parent 0
    // puts the project at the top.
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (?, ?, ?)",
         {p.id, p.parent, p.name});
}

void TreeTest::startAs(int user) {
    storeUid(user);
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(start());
    ASSERT_NE(helmapp::theApp.m_pLeftView, nullptr);
}

helmapp::CLeftView& TreeTest::tree() { return *helmapp::theApp.m_pLeftView; }
helmapp::CHelmView& TreeTest::form() { return *helmapp::theApp.m_pHelmView; }

std::pair<int, int> TreeTest::memberCellOf(const std::string& text) {
    const auto& g = form().m_gridMembers;
    // Row 0 and column 0 hold titles, so the search starts at 1.
    for (int r = 1; r < g.GetRowCount(); ++r)
        for (int c = 1; c < g.GetColumnCount(); ++c)
            if (g.GetItemText(r, c) == text) return {r, c};
    return {-1, -1};
}

std::set<int> TreeTest::listed() {
    std::set<int> ids;
    for (const auto& e : form().m_arrProjects) ids.insert(e.id);
    return ids;
}

std::vector<std::string> TreeTest::entries() {
    std::vector<std::string> out;
    const auto& f = form();
    EXPECT_EQ(f.m_arrProjects.size(), f.m_arrProjectStatus.size());
    for (size_t i = 0; i < f.m_arrProjects.size(); ++i) {
        EXPECT_EQ(f.m_arrProjects[i].name, f.m_arrProjectStatus[i].name);
        out.push_back(std::to_string(f.m_arrProjects[i].id) + "|" + f.m_arrProjects[i].name + "|" +
                      std::to_string(f.m_arrProjectStatus[i].status));
    }
    // Sorts as text, so "10|" comes before "2|".
    std::sort(out.begin(), out.end());
    return out;
}

ui::HTREEITEM TreeTest::itemOf(int projectId) {
    auto& t = tree().GetTreeCtrl();
    return t.FindItemByData(projectId);
}

void TreeTest::select(int projectId) {
    ui::HTREEITEM h = itemOf(projectId);
    ASSERT_NE(h, nullptr);
    tree().GetTreeCtrl().UserClick(h);
    ASSERT_EQ(helmapp::theApp.m_nCurProjectId, projectId);
}

}  // namespace ht
