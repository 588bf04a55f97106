/*
 * Takes a failure mark when a scope begins, against which lost() asks about the main catalog.
 * Scopes nest through g_current, and the outermost one brackets the user action.
 */
#include "dbops/sql/command_reach.h"

#include "adodb/adodb.h"
#include "dataaccess/connection_settings.h"
#include "dbops/settings/registry.h"

namespace dbops {

namespace {
const CommandReach* g_current = nullptr;
}  // namespace

CommandReach::CommandReach() : outermost_(g_current == nullptr), outer_(g_current) {
    if (outermost_) adodb::BeginUserAction();
    mark_ = adodb::FailureMark();
    g_current = this;
}

CommandReach::~CommandReach() {
    // Hands back to the enclosing scope, so scopes must end in reverse order.
    g_current = outer_;
    if (outermost_) adodb::EndUserActions();
}

const CommandReach* CommandReach::Current() { return g_current; }

bool CommandReach::lost() const { return dataaccess::MainCatalogLostSince(mark_); }

bool CommandReach::loginUncheckable() const { return ReadRegId(kUidKey) > 0 && lost(); }

}  // namespace dbops
