#include "ui/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include <QLocalServer>
#include <QLocalSocket>

#include "win/paths.h"

namespace ui {

namespace {
constexpr const char* kRaise = "raise\n";
// Bounds how long a later start waits on a first one that has hung.
constexpr int kConnectWaitMs = 5000;
}  // namespace

SingleInstance::SingleInstance(std::string name) : m_name(std::move(name)), m_display(DisplayKey()) {}

std::string SingleInstance::DisplayKey() {
    std::string display;
    if (const char* x = std::getenv("DISPLAY"); x && *x) {
        display = x;
        // ":0" and ":0.1" are screens of one server, so one display.
        if (auto colon = display.rfind(':'); colon != std::string::npos)
            if (auto dot = display.find('.', colon); dot != std::string::npos) display.erase(dot);
    } else if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) {
        display = w;
    } else {
        display = "none";
    }
    for (char& c : display)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
    return display;
}
SingleInstance::~SingleInstance() { Release(); }

// The user's runtime folder (the temp folder lives there), private to the
// user. The tree is in the name too, read as the temp folder is, when used: a
// temp folder named by ZUNRO_TEMP_DIR is one for every tree.
std::string SingleInstance::lockPath() const {
    return win::GetTempPath() + m_name + "-" + win::TreeKey() + "-" + m_display + ".lock";
}
std::string SingleInstance::socketPath() const {
    return win::GetTempPath() + m_name + "-" + win::TreeKey() + "-" + m_display + ".sock";
}

bool SingleInstance::Acquire() {
    if (m_lockFd >= 0) return true;
    int fd = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    return true;
}

bool SingleInstance::Listen(std::function<void()> onRaise) {
    if (m_lockFd < 0) return false;
    if (m_server) return true;
    const QString path = QString::fromStdString(socketPath());
    // Holding the lock makes any socket left there a crashed run's.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer;
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) return false;
    QObject::connect(m_server, &QLocalServer::newConnection, m_server, [this, onRaise] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [s, onRaise] {
                if (s->readAll().contains("raise") && onRaise) onRaise();
            });
        }
    });
    return true;
}

bool SingleInstance::SignalFirst() const {
    QLocalSocket s;
    s.connectToServer(QString::fromStdString(socketPath()));
    if (!s.waitForConnected(kConnectWaitMs)) return false;
    s.write(kRaise);
    bool ok = s.waitForBytesWritten(kConnectWaitMs);
    s.disconnectFromServer();
    if (s.state() != QLocalSocket::UnconnectedState) s.waitForDisconnected(kConnectWaitMs);
    return ok;
}

void SingleInstance::Release() {
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

}  // namespace ui
