#pragma once
// One running copy per user, display and installation: the first start holds
// a lock file and listens on a local socket beside it, in the temp folder of
// its installation or build tree; a later start of that tree on the same
// display asks the first to come forward and ends. Starts on other displays
// (another X server of the same user) and starts of another tree (a clone
// with its own catalog) run side by side.
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace ui {

class SingleInstance {
public:
    explicit SingleInstance(std::string name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True for the first instance, which then keeps the lock for its life.
    bool Acquire();
    // First instance: onRaise runs on the UI thread for every later start.
    bool Listen(std::function<void()> onRaise);
    // Later instance: asks the first to come forward; false when none answers.
    bool SignalFirst() const;
    // Gives up the lock and the socket; the destructor does the same.
    void Release();

    // In the user's temp folder: <name>-<tree>-<display>.lock and .sock.
    std::string lockPath() const;
    std::string socketPath() const;
    // The display this process shows its windows on, as a file-name part.
    static std::string DisplayKey();

private:
    std::string m_name;
    std::string m_display;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
};

}  // namespace ui
