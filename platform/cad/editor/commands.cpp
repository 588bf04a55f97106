/*
 * Keeps commands in named groups and finds them by global or local name. New groups go to the end
 * and lookups walk from the end back, so a command in a later group hides one of the same name in
 * an earlier group. Lookups return pointers to commands the stack owns, valid until the command or
 * its group is removed.
 */
#include "cad/commands.h"

#include "text_util.h"

namespace cad {

using detail::iequal;

bool CommandStack::addCommand(std::string_view group, std::string_view globalName, std::string_view localName,
                              int flags, std::function<int()> fn, int funcCode) {
    if (globalName.empty()) return false;
    if (localName.empty()) localName = globalName;
    GroupEntry* g = nullptr;
    for (auto& e : groups_)
        if (iequal(e.name, group)) g = &e;
    if (!g) {
        groups_.push_back({std::string(group), {}});
        // Taken after push_back, which may move the groups and leave earlier pointers dangling.
        g = &groups_.back();
    }
    // Both names have to be new within the group; another group may use them again.
    for (auto& c : g->commands)
        if (iequal(c->globalName, globalName) || iequal(c->localName, localName)) return false;
    auto c = std::make_unique<Command>();
    c->group = g->name;
    c->globalName = std::string(globalName);
    c->localName = std::string(localName);
    c->flags = flags;
    c->funcCode = funcCode;
    c->run = std::move(fn);
    // Ties the command to whoever is registering now, for removeOwnedBy().
    c->owner = registrant_;
    g->commands.push_back(std::move(c));
    return true;
}

bool CommandStack::removeGroup(std::string_view group) {
    for (auto it = groups_.begin(); it != groups_.end(); ++it) {
        if (iequal(it->name, group)) {
            groups_.erase(it);
            return true;
        }
    }
    return false;
}

bool CommandStack::removeCmd(std::string_view group, std::string_view name) {
    for (auto& g : groups_) {
        if (!iequal(g.name, group)) continue;
        for (auto it = g.commands.begin(); it != g.commands.end(); ++it) {
            if (iequal((*it)->globalName, name) || iequal((*it)->localName, name)) {
                // The group stays even if this was its last command, and keeps its place in the
                // search order.
                g.commands.erase(it);
                return true;
            }
        }
    }
    return false;
}

void CommandStack::removeOwnedBy(const void* owner) {
    // Null marks commands without an owner; going on would remove all of those.
    if (!owner) return;
    for (auto& g : groups_)
        std::erase_if(g.commands, [&](const auto& c) { return c->owner == owner; });
    std::erase_if(groups_, [](const GroupEntry& g) { return g.commands.empty(); });
}

const Command* CommandStack::lookupGlobal(std::string_view name) const {
    for (auto g = groups_.rbegin(); g != groups_.rend(); ++g)
        for (auto& c : g->commands)
            if (iequal(c->globalName, name)) return c.get();
    return nullptr;
}

const Command* CommandStack::lookupLocal(std::string_view name) const {
    for (auto g = groups_.rbegin(); g != groups_.rend(); ++g)
        for (auto& c : g->commands)
            if (iequal(c->localName, name)) return c.get();
    return nullptr;
}

const Command* CommandStack::lookup(std::string_view typed) const {
    if (typed.empty()) return nullptr;
    // A leading dot reaches past redefinitions to commands without an owner: ".LINE" and "._LINE"
    // both search for LINE here.
    if (typed[0] == '.') {
        typed.remove_prefix(1);
        if (!typed.empty() && typed[0] == '_') typed.remove_prefix(1);
        for (auto g = groups_.rbegin(); g != groups_.rend(); ++g)
            for (auto& c : g->commands)
                if (!c->owner && iequal(c->globalName, typed)) return c.get();
        return nullptr;
    }
    if (typed[0] == '_') {
        typed.remove_prefix(1);
        // "_.LINE" becomes ".LINE" and takes the branch above; "_LINE" goes by global name alone.
        if (!typed.empty() && typed[0] == '.') return lookup(typed);
        return lookupGlobal(typed);
    }
    // Local names are tried in every group first, so one in the oldest group wins over a global
    // name in the newest.
    if (auto* c = lookupLocal(typed)) return c;
    return lookupGlobal(typed);
}

std::vector<std::string> CommandStack::groupNames() const {
    std::vector<std::string> out;
    // Newest first, the order in which lookups search.
    for (auto g = groups_.rbegin(); g != groups_.rend(); ++g) out.push_back(g->name);
    return out;
}

std::vector<const Command*> CommandStack::commandsOf(std::string_view group) const {
    std::vector<const Command*> out;
    for (auto& g : groups_)
        if (iequal(g.name, group))
            for (auto& c : g.commands) out.push_back(c.get());
    return out;
}

}  // namespace cad
