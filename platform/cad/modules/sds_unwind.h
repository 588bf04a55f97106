#pragma once
// Leaves an IntelliCAD-style module's request loop: thrown from the host's
// side of the loop at unload or exit, caught where the host entered the module.
namespace cad::sds {
struct Unwind {
    int status = 0;
};
}  // namespace cad::sds
