"""One warm Python for the tests' checks: imports ezdxf and the other modules
the check scripts use once, then runs each job it is sent in a fork of its
own, as `/usr/bin/python3 ARGS...` would run it.

    python_server.py SOCKET [--watch PID]

Listens on SOCKET (its folder should be the caller's alone; what goes wrong
is written to SOCKET.log beside it), forks into the background once it
listens and prints the background process's id, so the caller knows it is
ready when this program ends. With --watch it ends when
that process does, so a run killed before its clean-up leaves nothing behind.

A job is one connection. The client sends, with its standard output and
error as two descriptors (SCM_RIGHTS), a 4-byte little-endian length and the
NUL-separated fields: working folder, argument count, the arguments after
`python3` (`-c CODE ...` or `SCRIPT ...`), then the environment as NAME=VALUE.
The server answers with the job's status as a 4-byte little-endian signed
number once the job has ended: its exit status, -1 when a signal ended it.
A client that goes away (closes or sends anything more) gets its job killed.
"""
import array
import builtins
import os
import select
import signal
import socket
import struct
import sys

# What the check scripts import, loaded once here; a job's first ezdxf read
# also pulls in modules on first use, so one small drawing is read too.
import io
import json
import runpy
import traceback
import types
import zipfile

import ezdxf


def warm_up():
    doc = ezdxf.new()
    msp = doc.modelspace()
    msp.add_line((0, 0), (1, 1))
    msp.add_text("t")
    block = doc.blocks.new("B")
    block.add_attdef("T")
    msp.add_blockref("B", (0, 0)).add_attrib("T", "v")
    text = io.StringIO()
    doc.write(text)
    back = ezdxf.read(io.StringIO(text.getvalue()))
    back.audit()
    list(back.modelspace().query("INSERT"))


def exit_status(code):
    """The status `python3` ends with for SystemExit(code)."""
    if code is None:
        return 0
    if isinstance(code, int):
        return code & 0xFF
    try:
        print(code, file=sys.stderr)
    except Exception:
        pass
    return 1


def text_stream(fd, errors, unbuffered, line_buffered):
    """A standard stream as python3 makes it (-u or PYTHONUNBUFFERED: the
    bytes go out as they are written)."""
    raw = io.FileIO(fd, "w", closefd=False)
    binary = raw if unbuffered else io.BufferedWriter(raw)
    return io.TextIOWrapper(binary, encoding="utf-8", errors=errors, line_buffering=line_buffered,
                            write_through=unbuffered)


def run_job(fields, out_fd, err_fd):
    """In the forked child: becomes the job and never returns."""
    status = 1
    try:
        # Its own process group, so that what it starts ends with it.
        os.setpgid(0, 0)
        signal.signal(signal.SIGTERM, signal.SIG_DFL)
        signal.signal(signal.SIGINT, signal.default_int_handler)
        null = os.open(os.devnull, os.O_RDONLY)
        os.dup2(null, 0)
        os.dup2(out_fd, 1)
        os.dup2(err_fd, 2)
        for fd in (null, out_fd, err_fd):
            if fd > 2:
                os.close(fd)
        cwd = fields[0]
        count = int(fields[1])
        args = fields[2:2 + count]
        env = fields[2 + count:]
        os.chdir(cwd)
        os.environ.clear()
        for entry in env:
            name, eq, value = entry.partition("=")
            if eq and name:
                os.environ[name] = value
        # The settings python3 takes from its environment at start.
        unbuffered = bool(os.environ.get("PYTHONUNBUFFERED"))
        sys.dont_write_bytecode = bool(os.environ.get("PYTHONDONTWRITEBYTECODE"))
        sys.stdin = open(0, "r", closefd=False)
        sys.stdout = text_stream(1, "strict", unbuffered, False)
        sys.stderr = text_stream(2, "backslashreplace", unbuffered, True)
        sys.__stdin__, sys.__stdout__, sys.__stderr__ = sys.stdin, sys.stdout, sys.stderr
    except BaseException:
        os._exit(1)
    try:
        if args and args[0] == "-c":
            sys.argv = ["-c"] + args[2:]
            sys.path[0] = ""
            code = compile(args[1] if len(args) > 1 else "", "<string>", "exec")
            main = types.ModuleType("__main__")
            main.__dict__.update({"__builtins__": builtins, "__annotations__": {}})
            sys.modules["__main__"] = main
            exec(code, main.__dict__)
        else:
            sys.argv = list(args)
            sys.path[0] = os.path.dirname(os.path.realpath(args[0]))
            runpy.run_path(os.path.abspath(args[0]), run_name="__main__")
        status = 0
    except SystemExit as e:
        status = exit_status(e.code)
    except BaseException as e:
        # The traceback starts in the job's code, as python3's own does.
        tb = e.__traceback__
        while tb and tb.tb_frame.f_code.co_filename in RUNNER_FILES:
            tb = tb.tb_next
        sys.excepthook(type(e), e.with_traceback(tb), tb)
        status = 1
    try:
        import atexit
        atexit._run_exitfuncs()
    except BaseException:
        pass
    try:
        sys.stdout.flush()
    except BaseException:
        status = 120
    try:
        sys.stderr.flush()
    except BaseException:
        pass
    os._exit(status)


# The frames of the server and of runpy above a job's own code.
RUNNER_FILES = (run_job.__code__.co_filename, runpy.run_path.__code__.co_filename)


class Connection:
    def __init__(self, sock):
        self.sock = sock
        self.data = b""
        self.fds = []
        self.pid = None
        self.pidfd = None
        self.killed = False

    def close(self):
        for fd in self.fds:
            os.close(fd)
        self.fds = []
        self.sock.close()


class Server:
    def __init__(self, path, watch):
        self.path = path
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        os.chmod(path, 0o600)
        self.listener.listen(64)
        self.listener.setblocking(False)
        self.watch = watch
        self.watch_fd = None
        self.by_fd = {}      # connection socket -> Connection
        self.by_pidfd = {}   # process descriptor -> Connection
        self.poller = select.poll()
        self.stopping = False

    def start(self):
        signal.signal(signal.SIGTERM, lambda *_: self.stop())
        signal.signal(signal.SIGINT, lambda *_: self.stop())
        signal.signal(signal.SIGPIPE, signal.SIG_IGN)
        self.poller.register(self.listener.fileno(), select.POLLIN)
        if self.watch:
            try:
                self.watch_fd = os.pidfd_open(self.watch)
                self.poller.register(self.watch_fd, select.POLLIN)
            except OSError:
                self.stopping = True
        # A wake-up pipe, so that a stop signal ends the wait at once.
        self.wake_r, self.wake_w = os.pipe()
        os.set_blocking(self.wake_w, False)
        signal.set_wakeup_fd(self.wake_w)
        self.poller.register(self.wake_r, select.POLLIN)

    def stop(self):
        self.stopping = True

    def serve(self):
        while not self.stopping:
            try:
                events = self.poller.poll()
            except InterruptedError:
                continue
            for fd, ev in events:
                try:
                    self.event(fd)
                except Exception:
                    # One job's trouble (a fork refused, a broken request)
                    # is its client's alone: the log says what it was.
                    traceback.print_exc()
                    sys.stderr.flush()
                    conn = self.by_fd.get(fd) or self.by_pidfd.get(fd)
                    if conn and conn.pid is None:
                        self.drop(conn)
        for conn in list(self.by_fd.values()):
            if conn.pid is not None:
                self.kill(conn)
                os.waitpid(conn.pid, 0)
            conn.close()
        self.listener.close()
        try:
            os.unlink(self.path)
        except OSError:
            pass

    def event(self, fd):
        if fd == self.listener.fileno():
            self.accept()
        elif fd == self.watch_fd:
            self.stopping = True
        elif fd == self.wake_r:
            os.read(self.wake_r, 512)
        elif fd in self.by_pidfd:
            self.job_ended(self.by_pidfd[fd])
        elif fd in self.by_fd:
            self.readable(self.by_fd[fd])

    def accept(self):
        while True:
            try:
                sock, _ = self.listener.accept()
            except (BlockingIOError, InterruptedError):
                return
            creds = sock.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, struct.calcsize("3i"))
            if struct.unpack("3i", creds)[1] != os.getuid():
                sock.close()
                continue
            sock.setblocking(False)
            conn = Connection(sock)
            self.by_fd[sock.fileno()] = conn
            self.poller.register(sock.fileno(), select.POLLIN)

    def drop(self, conn):
        fd = conn.sock.fileno()
        if self.by_fd.get(fd) is conn:
            self.poller.unregister(fd)
            del self.by_fd[fd]
        conn.close()

    def kill(self, conn):
        if conn.killed:
            return
        conn.killed = True
        for kill in (os.killpg, os.kill):
            try:
                kill(conn.pid, signal.SIGKILL)
            except OSError:
                pass

    def readable(self, conn):
        try:
            fds = array.array("i")
            data, anc, _, _ = conn.sock.recvmsg(65536, socket.CMSG_SPACE(4 * fds.itemsize))
            for level, kind, payload in anc:
                if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
                    fds.frombytes(payload[:len(payload) - len(payload) % fds.itemsize])
            conn.fds.extend(fds)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            data = b""
        if conn.pid is not None:
            # Anything from the client while its job runs means it has gone.
            self.kill(conn)
            if not data:
                self.poller.unregister(conn.sock.fileno())
            return
        if not data:
            self.drop(conn)
            return
        conn.data += data
        if len(conn.data) < 4:
            return
        size = struct.unpack("<I", conn.data[:4])[0]
        if len(conn.data) < 4 + size:
            return
        fields = [os.fsdecode(f) for f in conn.data[4:4 + size].split(b"\0")]
        if len(conn.fds) != 2 or len(fields) < 2 or not fields[1].isdigit() or len(fields) < 2 + int(fields[1]):
            self.drop(conn)
            return
        self.start_job(conn, fields)

    def start_job(self, conn, fields):
        pid = os.fork()
        if pid == 0:
            self.listener.close()
            for other in self.by_fd.values():
                if other is not conn:
                    other.sock.close()
                    for fd in other.fds:
                        os.close(fd)
            conn.sock.close()
            signal.set_wakeup_fd(-1)
            for fd in [self.wake_r, self.wake_w] + ([self.watch_fd] if self.watch_fd else []) + list(self.by_pidfd):
                os.close(fd)
            run_job(fields, conn.fds[0], conn.fds[1])
        conn.pid = pid
        for fd in conn.fds:
            os.close(fd)
        conn.fds = []
        conn.pidfd = os.pidfd_open(pid)
        self.by_pidfd[conn.pidfd] = conn
        self.poller.register(conn.pidfd, select.POLLIN)

    def job_ended(self, conn):
        _, status = os.waitpid(conn.pid, 0)
        self.poller.unregister(conn.pidfd)
        del self.by_pidfd[conn.pidfd]
        os.close(conn.pidfd)
        code = os.waitstatus_to_exitcode(status)
        if conn.sock.fileno() in self.by_fd and not conn.killed:
            try:
                conn.sock.setblocking(True)
                conn.sock.sendall(struct.pack("<i", code if code >= 0 else -1))
            except OSError:
                pass
        fd = conn.sock.fileno()
        if fd in self.by_fd:
            try:
                self.poller.unregister(fd)
            except KeyError:
                pass
            del self.by_fd[fd]
        conn.close()


def main():
    args = sys.argv[1:]
    watch = None
    if "--watch" in args:
        at = args.index("--watch")
        watch = int(args[at + 1])
        del args[at:at + 2]
    if len(args) != 1:
        print("usage: python_server.py SOCKET [--watch PID]", file=sys.stderr)
        return 2
    warm_up()
    server = Server(args[0], watch)
    pid = os.fork()
    if pid:
        print(pid, flush=True)
        return 0
    os.setsid()
    null = os.open(os.devnull, os.O_RDWR)
    log = os.open(args[0] + ".log", os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
    os.dup2(null, 0)
    os.dup2(null, 1)
    os.dup2(log, 2)
    os.close(null)
    os.close(log)
    server.start()
    server.serve()
    return 0


if __name__ == "__main__":
    sys.exit(main())
