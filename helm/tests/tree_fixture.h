#pragma once
// The program started with projects in a hierarchy; the tree and the project
// lists read back as id sets and labels.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/form_view.h"
#include "shell/left_view.h"
#include "shell_fixture.h"

namespace ht {

class TreeTest : public ShellTest {
protected:
    struct Project {
        int id;
        std::string name;
        int parent = 0;
        int status = 0;
        std::string number = {};
        int organizer = 0;
        std::string begin = "2000-01-01 00:00:00";
        int type = 0;
    };
    void addProject(const Project& p);
    // Starts the program as the user (default: the system manager).
    void startAs(int user = 1);
    helmapp::CLeftView& tree();
    helmapp::CHelmView& form();
    // The listed project ids.
    std::set<int> listed();
    // "id|label|status" per listed project, sorted.
    std::vector<std::string> entries();
    ui::HTREEITEM itemOf(int projectId);
    // Clicks the project's item, which makes it the current project.
    void select(int projectId);
    // The cell of the form's member grid that shows text: {row, column},
    // {-1, -1} when none does.
    std::pair<int, int> memberCellOf(const std::string& text);
};

}  // namespace ht
