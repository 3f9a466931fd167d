"""An HTTP client of the MJPEG streamer, for the tests: Python's http.client sends the
request, and the multipart response is split into its parts by the boundary the
response's Content-Type names, each part checked for its headers and stored as a file.

    mjpeg_client.py --host H --port P --path /bgr [--method GET] [--frames N]
                    [--out DIR] [--timeout SECONDS]

Prints one line per fact, tab-separated, and "done" at the end:
    status  CODE  REASON
    header  NAME  VALUE                 (one per response header)
    frame   INDEX LENGTH FILE           (one per part, up to N; the JPEG bytes in FILE)
    body    LENGTH                      (for a response that is not a stream)
    error   TEXT                        (the stream broke the multipart form)
"""

import argparse
import http.client
import os
import sys


def say(*words):
    print("\t".join(str(w) for w in words), flush=True)


def read_parts(response, boundary, count, out):
    delimiter = b"--" + boundary.encode()
    for index in range(count):
        line = response.readline()
        if line.rstrip(b"\r\n") != delimiter:
            raise ValueError("expected boundary line, got %r" % line[:80])
        headers = {}
        while True:
            line = response.readline()
            if not line.endswith(b"\r\n"):
                raise ValueError("part header cut short: %r" % line[:80])
            if line == b"\r\n":
                break
            name, _, value = line.decode("latin-1").partition(":")
            headers[name.strip().lower()] = value.strip()
        if headers.get("content-type") != "image/jpeg":
            raise ValueError("part type %r" % headers.get("content-type"))
        length = int(headers["content-length"])
        payload = response.read(length) if length else b""
        if len(payload) != length:
            raise ValueError("part of %d bytes cut at %d" % (length, len(payload)))
        path = os.path.join(out, "frame%03d.jpg" % index)
        with open(path, "wb") as f:
            f.write(payload)
        say("frame", index, length, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--path", default="/bgr")
    parser.add_argument("--method", default="GET")
    parser.add_argument("--frames", type=int, default=1)
    parser.add_argument("--out", default=".")
    parser.add_argument("--timeout", type=float, default=30)
    args = parser.parse_args()

    connection = http.client.HTTPConnection(args.host, args.port, timeout=args.timeout)
    connection.request(args.method, args.path)
    response = connection.getresponse()
    say("status", response.status, response.reason)
    for name, value in response.getheaders():
        say("header", name, value)
    content_type = response.getheader("Content-Type", "")
    if content_type.startswith("multipart/x-mixed-replace"):
        boundary = content_type.partition("boundary=")[2]
        try:
            read_parts(response, boundary, args.frames, args.out)
        except (ValueError, KeyError, OSError) as e:
            say("error", e)
    else:
        say("body", len(response.read()))
    connection.close()
    say("done")


if __name__ == "__main__":
    sys.exit(main())
