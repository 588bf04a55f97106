/*
 * A set override replaces the linked build's table; only its pointer is kept, so the table must
 * outlive its use.
 */
#include "build.h"

namespace sigil {

namespace {
const BuildTable* g_override = nullptr;
}

const BuildTable& CurrentBuild() { return g_override ? *g_override : ThisBuild(); }

namespace test_hooks {
void UseBuild(const BuildTable* table) { g_override = table; }
}  // namespace test_hooks

}  // namespace sigil
