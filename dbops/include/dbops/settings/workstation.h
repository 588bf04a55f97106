#pragma once
// The workstation a deliverable runs on: its own folder and the private temp
// folder, local files, and the computer's address.
#include <string>

namespace dbops {

// Paths: the deliverable's folder with its trailing '/', the private temp
// folder (created when missing). 0 when it cannot be had or does not fit size.
int GetBinPath(std::string& path, unsigned int size);
int GetZTempPath(unsigned int size, std::string& path);
// A check-in refused because the private temp folder cannot be had or
// written: the words the modules say, with the folder they need below.
std::string NoCheckinFolderText();

// This computer's first IPv4 address appended to ip; ip unchanged when the
// name cannot be resolved.
void GetHostIP(std::string& ip);

// True when a file or folder matches the path; '*' and '?' in its last part
// are wildcards.
bool LocalFileExists(const std::string& path);
// The shared library's name for the same question.
inline bool IsExistedFile(const std::string& path) { return LocalFileExists(path); }

// Copies source into the temp folder under its file name, replacing a file of
// that name: 1 and target = the copy's path; 0 and target = "" when the copy
// failed; 0 with target untouched when source is no file.
int CopyFile2Local(const std::string& source, std::string& target);

}  // namespace dbops
