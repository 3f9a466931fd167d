#!/usr/bin/python3
"""Scripted DCS peers for the tests: a lab host, an edger and a tracer.

Every packet goes out framed (FS, record lines with CR LF, RS, CRC=<CRC-16/XMODEM
of the text after FS through RS>, CR LF, GS) and waits for the other side's ACK
(0x06) or NAK (0x15); every packet received is confirmed. Events are printed one
per line on standard output, flushed at once:

    READY <port>            listening (TCP) or connected; the port when listening
    RECV <r1>|<r2>|...      a packet received (records in order, CRC record left out)
    SENT <r1>|<r2>|...      a packet sent and acknowledged
    CONFIRM ACK|NAK|NONE    the confirmation the peer got for its last packet
    ANNOUNCE <r1>|...       a UDP announcement taken
    DONE                    the script has ended

Lab host (the blocker is the device):
    dcs_peer.py host (--connect HOST:PORT | --listen PORT | --serial PATH | --announce [--expect-port P])
                [--jobs DIR] [--uploads DIR] [--request-id N] [--init-status N] [--no-def]
                [--upload-status N] [--nak N] [--silent] [--cut] [--sessions N]
  One of --connect, --listen (0: any free port, printed on the READY line), --serial
  and --announce is needed.
  Answers REQ=INI (STATUS, then DEF=FIRSTREQ;<request id> and TRCFMT=1;400;E;B),
  job requests from DIR/<job>.job (default DIR: the current folder; STATUS=1;"JOB
  NOT FOUND" when there is none) and uploads (stored as UPLOADS/<job>.job, default
  UPLOADS: the current folder). A job file holds one record per line, LABEL=values
  with ";" between the values (JOB=4711, FMFR=Acme, R=2500;2510;...), as the
  blocker's savedJobs/<job>.job files; lines starting ANS= or STATUS= are left out,
  and the answer starts with ANS=<the request> and STATUS=0. --request-id N is the
  request id INI grants (default 417), --init-status N the status of the first INI
  answer (not 0: the session ends there), --no-def leaves DEF out of the second.
  --upload-status N is the status an upload is answered with (default 0). --nak N
  answers the first N packets with NAK, --silent never confirms, --cut sends job
  packets without CRC record and GS. --announce waits on UDP port 33511 for a
  REQ=CON announcement (with --expect-port only one naming that PORT) and connects
  to its IP and PORT. Serves --sessions connections (default 1), then ends.

Edger or tracer (the blocker is the host):
    dcs_peer.py device (--connect HOST:PORT | --listen PORT) STEP...
  Steps, run in order:
    ini[:DEF]             REQ=INI, then ANS=INI with DEV=EDG and DEF when given
    request:JOB[:REQ]     REQ=<REQ, default the granted id>, JOB=<JOB>; prints the answer
    upload:JOB:FILE       REQ=TRC, JOB=<JOB>; then, when the answer's STATUS is 0,
                          the records of FILE as the trace
"""

import os
import random
import select
import socket
import sys
import time

FS, GS, RS = b"\x1c", b"\x1d", b"\x1e"
ACK, NAK = b"\x06", b"\x15"
TIMEOUT_S = 30.0


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else (crc << 1)
            crc &= 0xFFFF
    return crc


def say(*words):
    sys.stdout.write(" ".join(str(w) for w in words) + "\n")
    sys.stdout.flush()


def frame(records, cut=False):
    text = b"".join(r.encode("latin-1") + b"\r\n" for r in records)
    if cut:
        return FS + text
    return FS + text + RS + b"CRC=" + str(crc16(text + RS)).encode() + b"\r\n" + GS


class Line:
    """A byte line: a TCP socket or a serial device."""

    def __init__(self, sock=None, fd=None):
        self.sock, self.fd, self.buffer = sock, fd, b""
        if sock is not None:
            # A lab host answers each frame with one byte: without this the byte
            # waits for the machine's delayed acknowledgement.
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def send(self, data):
        if self.sock is not None:
            self.sock.sendall(data)
        else:
            while data:
                data = data[os.write(self.fd, data):]

    def read_some(self, timeout):
        handle = self.sock if self.sock is not None else self.fd
        ready, _, _ = select.select([handle], [], [], timeout)
        if not ready:
            return None
        data = self.sock.recv(65536) if self.sock is not None else os.read(self.fd, 65536)
        if not data:
            raise EOFError("peer closed")
        return data

    def read_byte(self, timeout=TIMEOUT_S):
        deadline = time.monotonic() + timeout
        while not self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            data = self.read_some(left)
            if data:
                self.buffer += data
        byte, self.buffer = self.buffer[:1], self.buffer[1:]
        return byte

    def read_packet(self, timeout=TIMEOUT_S):
        deadline = time.monotonic() + timeout
        while True:
            start = self.buffer.find(FS)
            end = self.buffer.find(GS, start + 1) if start >= 0 else -1
            if end >= 0:
                raw, self.buffer = self.buffer[start + 1:end], self.buffer[end + 1:]
                return raw
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            data = self.read_some(left)
            if data:
                self.buffer += data


def decode(raw):
    """Records of a frame body and whether its CRC matched (True without CRC record)."""
    text, _, tail = raw.partition(RS)
    records = [l.decode("latin-1") for l in text.split(b"\r\n") if l]
    valid = True
    if tail.startswith(b"CRC="):
        try:
            valid = int(tail[4:].strip()) == crc16(text + RS)
        except ValueError:
            valid = False
    return records, valid


def field(records, label, index=0):
    for r in records:
        name, _, values = r.partition("=")
        if name.strip().upper() == label:
            parts = values.split(";")
            return parts[index] if index < len(parts) else None
    return None


class Peer:
    def __init__(self, line, naks=0, silent=False):
        self.line, self.naks, self.silent = line, naks, silent

    def receive(self, timeout=TIMEOUT_S):
        raw = self.line.read_packet(timeout)
        if raw is None:
            return None
        records, valid = decode(raw)
        say("RECV", "|".join(records))
        if self.silent:
            return records
        if self.naks > 0 or not valid:
            self.naks -= 1
            self.line.send(NAK)
            return self.receive(timeout)
        self.line.send(ACK)
        return records

    def send(self, records, cut=False):
        self.line.send(frame(records, cut))
        answer = self.line.read_byte()
        say("CONFIRM", "ACK" if answer == ACK else "NAK" if answer == NAK else "NONE")
        if answer == ACK:
            say("SENT", "|".join(records))
        return answer == ACK


class UsageError(Exception):
    pass


def open_line(args):
    if "--serial" in args:
        fd = os.open(option(args, "--serial", None), os.O_RDWR | os.O_NOCTTY)
        say("READY", 0)
        return Line(fd=fd)
    if "--connect" in args:
        host, port = option(args, "--connect", None).rsplit(":", 1)
        sock = socket.create_connection((host, int(port)), timeout=TIMEOUT_S)
        say("READY", port)
        return Line(sock=sock)
    if "--announce" in args:
        expect = option(args, "--expect-port", None)
        udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        udp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        udp.bind(("", 33511))
        say("READY", 33511)
        while True:
            data, _ = udp.recvfrom(65536)
            start, end = data.find(FS), data.find(GS)
            records, _ = decode(data[start + 1:end] if start >= 0 and end > start else data)
            if field(records, "REQ") != "CON":
                continue
            if expect is not None and field(records, "PORT") != expect:
                continue
            say("ANNOUNCE", "|".join(records))
            # The device may announce itself before its server listens: try again.
            deadline = time.monotonic() + TIMEOUT_S
            while True:
                try:
                    sock = socket.create_connection((field(records, "IP"), int(field(records, "PORT"))),
                                                    timeout=TIMEOUT_S)
                    return Line(sock=sock)
                except ConnectionRefusedError:
                    if time.monotonic() > deadline:
                        raise
                    time.sleep(0.05)
    if "--listen" not in args:
        raise UsageError("one of --connect, --listen, --serial and --announce is needed")
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", int(option(args, "--listen", None))))
    server.listen(1)
    say("READY", server.getsockname()[1])
    sock, _ = server.accept()
    return Line(sock=sock)


def option(args, name, default):
    if name not in args:
        return default
    if args.index(name) + 1 >= len(args):
        raise UsageError(name + " needs a value")
    return args[args.index(name) + 1]


def serve_host(args):
    jobs = option(args, "--jobs", ".")
    uploads = option(args, "--uploads", ".")
    request_id = option(args, "--request-id", "417")
    peer = Peer(open_line(args), int(option(args, "--nak", "0")), "--silent" in args)
    while True:
        try:
            records = peer.receive(3600)
        except EOFError:
            break
        if records is None or peer.silent:
            if records is None:
                break
            continue
        req, job = field(records, "REQ"), field(records, "JOB")
        if req == "INI":
            peer.send(["ANS=INI", "STATUS=" + option(args, "--init-status", "0")])
            if option(args, "--init-status", "0") != "0":
                continue
            peer.receive()
            answer = ["ANS=INI", "STATUS=0"]
            if "--no-def" not in args:
                answer.append("DEF=FIRSTREQ;" + request_id)
            peer.send(answer + ["TRCFMT=1;400;E;B"])
        elif job is not None and (field(records, "DRLFMT") is not None or field(records, "VEN") is None):
            path = os.path.join(jobs, job.replace('"', "") + ".job")
            if os.path.exists(path):
                with open(path, encoding="latin-1") as f:
                    lines = [l.rstrip("\r\n") for l in f if l.strip()]
                peer.send(["ANS=" + req, "STATUS=0"] + [l for l in lines if not l.startswith(("ANS=", "STATUS="))],
                          cut="--cut" in args)
            else:
                peer.send(["ANS=" + req, 'STATUS=1;"JOB NOT FOUND"'])
        elif job is not None:
            peer.send(["ANS=" + req, "STATUS=0"])
            packet = peer.receive()
            if packet is None:
                break
            os.makedirs(uploads, exist_ok=True)
            with open(os.path.join(uploads, job + ".job"), "w", encoding="latin-1") as f:
                f.write("".join(r + "\n" for r in packet))
            peer.send(["ANS=" + req, "STATUS=" + option(args, "--upload-status", "0")])
    say("DONE")


def run_device(args):
    peer = Peer(open_line(args))
    granted = "0"
    steps = [a for a in args if ":" in a or a == "ini"]
    for step in steps:
        parts = step.split(":")
        if parts[0] == "ini":
            peer.send(["REQ=INI", "DEV=EDG"])
            peer.receive()
            answer = ["ANS=INI", "STATUS=0", "DEV=EDG"]
            if len(parts) > 1 and parts[1]:
                answer.append("DEF=" + parts[1])
            peer.send(answer)
            second = peer.receive()
            granted = field(second, "DEF", 1) or "0"
        elif parts[0] == "request":
            req = parts[2] if len(parts) > 2 else granted
            peer.send(["REQ=" + req, "JOB=" + parts[1]])
            peer.receive()
        elif parts[0] == "upload":
            peer.send(["REQ=TRC", "JOB=" + parts[1]])
            # A refused upload (a STATUS other than 0) ends the step: no trace follows.
            if field(peer.receive() or [], "STATUS") != "0":
                continue
            with open(parts[2], encoding="latin-1") as f:
                peer.send([l.rstrip("\r\n") for l in f if l.strip()])
            peer.receive()
    say("DONE")


def main():
    random.seed(1)
    args = sys.argv[1:]
    if "--help" in args or "-h" in args:
        sys.stdout.write(__doc__)
        return 0
    if not args or args[0] not in ("host", "device"):
        sys.stderr.write(__doc__)
        return 2
    try:
        (serve_host if args[0] == "host" else run_device)(args[1:])
    except (UsageError, ValueError) as error:
        sys.stderr.write("dcs_peer.py: %s\n\n%s" % (error, __doc__))
        return 2
    except (EOFError, ConnectionError, OSError) as error:
        say("ERROR", error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
