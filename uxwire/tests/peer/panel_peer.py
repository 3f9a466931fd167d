"""Stand-in for the touch-panel service, for tests of everything that talks to the panel.

It consumes the queues the panel connector publishes to ("kestova.services.ux."
followed by publishPage, publishString, setValue, getValue, newHeartbeat,
pulseHeartbeat), decodes every body with the Python classes generated from our
IDL files, keeps the values it was sent, answers getValue requests with them
(correlation id of the request, no reply-to) and sends value changes back on
"kestova.services.ux.dataChanged" as the panel does when the operator edits a
field or presses a button.

As a module (Debian's /usr/bin/python3 with python3-pika and python3-thrift):

    peer = PanelPeer("127.0.0.1", 5672, "BUILD/uxwire/gen-py")
    got = peer.next("setValue")             # Received(operation, properties, message)
    assert got.message.uri == "amqp://system_Command_Value"
    peer.send_value("amqp://system_Command_Value", "CYCLE_START")

As a program, driven line by line on standard input (tab-separated words):

    panel_peer.py --host H --port P --gen-py DIR [--user U --password-env VAR]
      prints "ready" once it consumes every queue, then answers each command:
      next OP [SECONDS]   the oldest unread message of OP (default wait 10 s):
                          "msg<TAB>OP<TAB>key=value..." with the message's fields
                          flattened ("pageHome.version.value=v1", "items.len=2",
                          "items.0.label.value=x") and its properties as
                          "prop.app_id=...", or "none<TAB>OP" when none came
      send URI VALUE      publishes a value change on dataChanged   -> "ok"
      burst URI COUNT     COUNT value changes of URI back to back, the texts "1" to
                          COUNT, as a finger sliding over a field   -> "ok"
      set URI VALUE       the text getValue answers for URI         -> "ok"
      answer on|off       whether getValue requests get a reply     -> "ok"
      quit                ends the peer
    Texts in both directions escape tab, line end and backslash as \\t, \\n, \\\\.
    Typed by hand, a line without a tab may separate its words by blanks: the
    command, then the URI or operation, then the rest of the line as one word.
"""

import argparse
import collections
import importlib
import os
import select
import sys
import time

PREFIX = "kestova.services.ux."
OPERATIONS = {
    "publishPage": ("Pages", "UxPage"),
    "publishString": ("BaseTypes", "UxString"),
    "setValue": ("UxServerCommand", "UxGetSetValue"),
    "getValue": ("UxServerCommand", "UxGetSetValue"),
    "newHeartbeat": ("UxServerCommand", "UxHeartbeat"),
    "pulseHeartbeat": ("UxServerCommand", "UxHeartbeat"),
}
PROPERTIES = ("app_id", "content_type", "content_encoding", "correlation_id", "reply_to",
              "delivery_mode", "expiration", "headers", "priority", "message_id", "type", "user_id")

Received = collections.namedtuple("Received", "operation properties message")


def _load_thrift(gen_py):
    if gen_py not in sys.path:
        sys.path.insert(0, gen_py)
    from thrift.protocol import TBinaryProtocol
    from thrift.transport import TTransport
    return TBinaryProtocol, TTransport


class PanelPeer:
    def __init__(self, host, port, gen_py, user="guest", password="guest", vhost="/"):
        import pika
        self._pika = pika
        self._binary, self._transport = _load_thrift(gen_py)
        self.values = {}
        self.answer_get = True
        self._inbox = {op: collections.deque() for op in OPERATIONS}
        self.connection = pika.BlockingConnection(pika.ConnectionParameters(
            host=host, port=int(port), virtual_host=vhost, credentials=pika.PlainCredentials(user, password),
            heartbeat=0, blocked_connection_timeout=30))
        self.channel = self.connection.channel()
        for op in OPERATIONS:
            queue = PREFIX + op
            self.channel.queue_declare(queue=queue, auto_delete=True)
            self.channel.basic_consume(queue=queue, auto_ack=True,
                                       on_message_callback=self._handler(op))

    def close(self):
        try:
            self.connection.close()
        except Exception:  # noqa: BLE001  (the broker may be gone already)
            pass

    def message_class(self, op):
        module, name = OPERATIONS[op]
        return getattr(importlib.import_module(module + ".ttypes"), name)

    def decode(self, cls, body):
        buf = self._transport.TMemoryBuffer(body)
        msg = cls()
        msg.read(self._binary.TBinaryProtocol(buf))
        return msg

    def encode(self, msg):
        buf = self._transport.TMemoryBuffer()
        msg.write(self._binary.TBinaryProtocol(buf))
        return buf.getvalue()

    def _properties(self, correlation_id=None):
        return self._pika.BasicProperties(app_id="Dravolib", content_type="binary",
                                          content_encoding="UTF-8", correlation_id=correlation_id)

    def _handler(self, op):
        def on_message(channel, method, properties, body):
            message = self.decode(self.message_class(op), body)
            self._inbox[op].append(Received(op, properties, message))
            if op == "setValue":
                self.values[message.uri] = message.valueString or ""
            elif op == "getValue" and self.answer_get and properties.reply_to:
                reply = self.message_class(op)(uri=message.uri, valueString=self.values.get(message.uri, ""))
                channel.basic_publish(exchange="", routing_key=properties.reply_to, body=self.encode(reply),
                                      properties=self._properties(properties.correlation_id))
        return on_message

    def pump(self, seconds=0):
        self.connection.process_data_events(time_limit=seconds)

    def next(self, op, timeout=10.0):
        """The oldest unread message of an operation, or None after timeout seconds."""
        deadline = time.monotonic() + timeout
        while not self._inbox[op]:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.pump(min(left, 0.05))
        return self._inbox[op].popleft()

    def send_value(self, uri, value):
        """A value change as the panel sends it when the operator edits or presses."""
        msg = self.message_class("setValue")(uri=uri, valueString=value)
        self.channel.basic_publish(exchange="", routing_key=PREFIX + "dataChanged", body=self.encode(msg),
                                   properties=self._properties())


def flatten(value, prefix, out):
    """Thrift struct -> [(dotted name, text)] of every field that is set."""
    if hasattr(value, "thrift_spec"):
        for described in value.thrift_spec:
            if described is None:
                continue
            field = getattr(value, described[2])
            if field is not None:
                flatten(field, prefix + described[2] + ".", out)
    elif isinstance(value, (list, tuple)):
        out.append((prefix + "len", str(len(value))))
        for i, item in enumerate(value):
            flatten(item, prefix + str(i) + ".", out)
    elif isinstance(value, bool):
        out.append((prefix[:-1], "true" if value else "false"))
    elif isinstance(value, bytes):
        out.append((prefix[:-1], value.decode("utf-8", "replace")))
    else:
        out.append((prefix[:-1], str(value)))
    return out


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"t": "\t", "n": "\n"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def describe(received):
    pairs = [("prop." + name, str(getattr(received.properties, name)))
             for name in PROPERTIES if getattr(received.properties, name) is not None]
    pairs += flatten(received.message, "", [])
    return "\t".join(["msg", received.operation] + [escape(k) + "=" + escape(v) for k, v in pairs])


def answer(peer, words):
    command = words[0]
    if command == "next":
        got = peer.next(words[1], float(words[2]) if len(words) > 2 else 10.0)
        return describe(got) if got else "none\t" + words[1]
    if command == "send":
        peer.send_value(words[1], words[2])
        return "ok"
    if command == "burst":
        for i in range(1, int(words[2]) + 1):
            peer.send_value(words[1], str(i))
        return "ok"
    if command == "set":
        peer.values[words[1]] = words[2]
        return "ok"
    if command == "answer":
        peer.answer_get = words[1] == "on"
        return "ok"
    return "error\tunknown command " + escape(command)


def serve(peer, stdin=sys.stdin, stdout=sys.stdout):
    print("ready", file=stdout, flush=True)
    pending = ""
    while True:
        readable, _, _ = select.select([stdin], [], [], 0.02)
        if not readable:
            peer.pump(0)
            continue
        chunk = os.read(stdin.fileno(), 65536).decode("utf-8")
        if not chunk:
            return
        pending += chunk
        while "\n" in pending:
            line, pending = pending.split("\n", 1)
            words = [unescape(w) for w in (line.split("\t") if "\t" in line else line.split(None, 2))]
            if not words:
                continue
            if words[0] == "quit":
                return
            try:
                reply = answer(peer, words)
            except (IndexError, KeyError, ValueError):
                reply = "error\tunknown operation or missing word in " + escape(line)
            print(reply, file=stdout, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--host", required=True)
    parser.add_argument("--port", required=True, type=int)
    parser.add_argument("--vhost", default="/")
    parser.add_argument("--gen-py", required=True)
    parser.add_argument("--user", default="guest")
    parser.add_argument("--password-env", help="environment variable holding the password (default: guest)")
    args = parser.parse_args()
    password = os.environ.get(args.password_env, "") if args.password_env else "guest"
    peer = PanelPeer(args.host, args.port, args.gen_py, args.user, password, args.vhost)
    try:
        serve(peer)
    finally:
        peer.close()


if __name__ == "__main__":
    main()
