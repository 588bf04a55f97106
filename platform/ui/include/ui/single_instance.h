#pragma once
// One running copy per user: the first start holds a lock file and listens on
// a local socket beside it; a later start asks the first to come forward and
// ends.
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

    // In the user's temp folder: <name>.lock and <name>.sock.
    std::string lockPath() const;
    std::string socketPath() const;

private:
    std::string m_name;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
};

}  // namespace ui
