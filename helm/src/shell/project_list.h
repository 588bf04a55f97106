#pragma once
// What the project lists hold and show: an entry's id or status with its
// text, a project's label, and its stored status.
#include <string>

namespace helmapp {

// An entry of the project lists (also of the frame's speciality list): the
// id with its display text, and the status code with the same text.
struct IdNameEntry {
    int id = 0;
    std::string name;
};
struct StatusNameEntry {
    int status = 0;
    std::string name;
};

// The label of a project in the project lists: its name, with the number
// behind it when the setting ShowPrjNumber is "01", in front of it for "10".
std::string ProjectLabel(const std::string& name, const std::string& number,
                         const std::string& showNumber);

// The project's stored status (PStatus); false unless exactly one value came
// back, when the status changes show kNoProjectStatus.
bool ReadProjectPStatus(int projectId, int& status);
inline constexpr const char* kNoProjectStatus = "请选择项目名称!";

}  // namespace helmapp
