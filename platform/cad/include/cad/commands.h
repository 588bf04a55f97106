#pragma once
// Result codes, command flags and the command stack of the editor.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace cad {

// Results of prompts, selections and commands.
constexpr int RTNONE = 5000;    // Enter without a value
constexpr int RTNORM = 5100;    // a value came
constexpr int RTERROR = -5001;  // invalid input, or the call failed
constexpr int RTCAN = -5002;    // cancelled
constexpr int RTREJ = -5003;    // refused
constexpr int RTFAIL = -5004;
constexpr int RTKWORD = -5005;  // a keyword (or arbitrary text) came; the editor keeps it

// What a command's function returns when the command ends later, as a
// module's request loop answers (Editor::commandFinished).
constexpr int kCommandContinues = 1;

// Command flags of the command stack.
constexpr int ACRX_CMD_MODAL = 0;
constexpr int ACRX_CMD_TRANSPARENT = 1;
constexpr int ACRX_CMD_USEPICKSET = 2;
constexpr int ACRX_CMD_REDRAW = 4;
constexpr int ACRX_CMD_NOPERSPECTIVE = 8;
constexpr int ACRX_CMD_NOMULTIPLE = 16;
constexpr int ACRX_CMD_NOTILEMODE = 32;
constexpr int ACRX_CMD_NOPAPERSPACE = 64;

struct Command {
    std::string group;
    std::string globalName;
    std::string localName;
    int flags = ACRX_CMD_MODAL;
    int funcCode = -1;
    // RTNORM, RTCAN or RTERROR.
    std::function<int()> run;
    // The module that registered it (nullptr for the host's own commands).
    const void* owner = nullptr;
};

// Command groups, searched newest group first. Names compare without case.
class CommandStack {
public:
    // false when the group already has a command of that global or local name.
    bool addCommand(std::string_view group, std::string_view globalName, std::string_view localName,
                    int flags, std::function<int()> fn, int funcCode = -1);
    template <class F>
        requires std::is_void_v<std::invoke_result_t<F>>
    bool addCommand(std::string_view group, std::string_view globalName, std::string_view localName,
                    int flags, F fn, int funcCode = -1) {
        return addCommand(group, globalName, localName, flags,
                          std::function<int()>([fn]() mutable { fn(); return RTNORM; }), funcCode);
    }
    // Removes the group and its commands; false when there is no such group.
    bool removeGroup(std::string_view group);
    bool removeCmd(std::string_view group, std::string_view name);

    // A name typed on the command line: a leading "_" looks at global names
    // only, a leading "." at the host's own commands only, otherwise local
    // names and then global names.
    const Command* lookup(std::string_view typed) const;
    const Command* lookupGlobal(std::string_view name) const;
    const Command* lookupLocal(std::string_view name) const;

    std::vector<std::string> groupNames() const;  // newest first
    std::vector<const Command*> commandsOf(std::string_view group) const;

    // The owner stamped on commands added from now on (the module loader sets
    // it around a module's initialisation).
    void setRegistrant(const void* owner) { registrant_ = owner; }
    const void* registrant() const { return registrant_; }
    // Removes every command the owner added.
    void removeOwnedBy(const void* owner);

private:
    struct GroupEntry {
        std::string name;
        std::vector<std::unique_ptr<Command>> commands;
    };
    std::vector<GroupEntry> groups_;  // oldest first
    const void* registrant_ = nullptr;
};

}  // namespace cad
