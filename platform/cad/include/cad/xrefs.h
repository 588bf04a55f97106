#pragma once
// External references as the modules change them in the open drawing: a quiet
// attach under a block name of the caller's, unload, reload and detach. Each
// answers RTNORM or RTERROR and prints nothing; the drawing counts as changed
// after a success.
#include <string>

#include "cad/editor.h"

namespace cad {

// A new external reference blockName of the file, with one reference to it
// at the origin (scale 1, rotation 0) as the drawing's last entity in the
// current space. When blockName holds an external reference already, that
// definition is loaded again from the file (it becomes its path) and its
// references stay; none is added. RTERROR, with the drawing as it was, when
// the name holds an ordinary block or the file cannot be read.
int xrefAttach(Editor& ed, const std::string& path, const std::string& blockName);
// The definition and its references stay; the content is dropped.
int xrefUnload(Editor& ed, const std::string& blockName);
// The content again from the stored path (a relative or missing one looked
// for beside the drawing).
int xrefReload(Editor& ed, const std::string& blockName);
// Every reference to it and the definition erased.
int xrefDetach(Editor& ed, const std::string& blockName);

}  // namespace cad
