#!/usr/bin/python3
# A local FTP server for the upload tests: one account over a root folder, on
# a free loopback port that it prints once it listens. With --cert it speaks
# explicit TLS and requires it on both channels; --throttle slows what it
# reads and sends, so a test can act in the middle of a transfer; --stall
# stops reading an upload, as a server that hangs does. It ends when its
# standard input closes, so a test process that dies takes it along.
import argparse
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

p = argparse.ArgumentParser()
p.add_argument("--root", required=True)
p.add_argument("--user", required=True)
p.add_argument("--password-file", required=True)
p.add_argument("--cert")
p.add_argument("--key")
p.add_argument("--throttle", type=int, default=0)
p.add_argument("--stall", action="store_true",
               help="take uploads' data connections but never read them")
a = p.parse_args()

with open(a.password_file) as f:
    password = f.read().strip()

auth = DummyAuthorizer()
auth.add_user(a.user, password, a.root, perm="elradfmw")

if a.cert:
    from pyftpdlib.handlers import TLS_FTPHandler
    handler = TLS_FTPHandler
    handler.certfile = a.cert
    handler.keyfile = a.key
    handler.tls_control_required = True
    handler.tls_data_required = True
    # curl resumes the control channel's TLS session on the data channel,
    # which OpenSSL refuses without a session id context.
    from OpenSSL import SSL
    ctx = SSL.Context(SSL.TLS_SERVER_METHOD)
    ctx.use_certificate_chain_file(a.cert)
    ctx.use_privatekey_file(a.key)
    ctx.set_options(SSL.OP_NO_SSLv2 | SSL.OP_NO_SSLv3 | SSL.OP_NO_COMPRESSION)
    # TLS 1.3 sends its session tickets after the handshake; curl never reads
    # them on an upload's data channel, so its close sends a reset, which can
    # drop the file's last data still queued here while pyftpdlib answers 226
    # all the same. TLS 1.2 has no such late records.
    ctx.set_max_proto_version(SSL.TLS1_2_VERSION)
    ctx.set_session_id(b"zunro-ftp-test")
    handler.ssl_context = ctx

    # curl opens the data channel's TLS before it sends the transfer command;
    # pyftpdlib's data handler closes a channel that is readable that early.
    from pyftpdlib.handlers import TLS_DTPHandler

    class EarlyTLS_DTPHandler(TLS_DTPHandler):
        def readable(self):
            return self._ssl_accepting or super().readable()
    handler.dtp_handler = EarlyTLS_DTPHandler
else:
    handler = FTPHandler
handler.authorizer = auth
# A refused login answers at once; the tests need no brake on guessing.
handler.auth_failed_timeout = 0
if a.throttle:
    dtp = ThrottledDTPHandler
    dtp.read_limit = a.throttle
    dtp.write_limit = a.throttle
    handler.dtp_handler = dtp
    if a.cert:
        # Throttling and TLS on one data channel: TLS_DTPHandler with the limit.
        class ThrottledTLS(EarlyTLS_DTPHandler, ThrottledDTPHandler):
            pass
        ThrottledTLS.read_limit = a.throttle
        ThrottledTLS.write_limit = a.throttle
        handler.dtp_handler = ThrottledTLS

if a.stall:
    from pyftpdlib.ioloop import RetryError

    class Stalled(handler.dtp_handler):
        # The data stay in the connection's buffers and no reply ever comes.
        # From the first data on (after the channel's TLS handshake), the
        # channel is no longer watched at all, so not even the client's
        # hang-up ends the transfer with a reply.
        def recv(self, size):
            if self.receive:
                self.ioloop.unregister(self._fileno)
                raise RetryError
            return super().recv(size)
    handler.dtp_handler = Stalled


def watch_parent():
    sys.stdin.buffer.read()
    os._exit(0)


threading.Thread(target=watch_parent, daemon=True).start()

server = FTPServer(("127.0.0.1", 0), handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever(handle_exit=True)
