#!/usr/bin/env python3
"""Writes BodyWriters.h: for every struct of the panel schema, a function template
WriteBody(const Struct&, Protocol*) that writes the struct field by field as its
own write does, taken from what the Thrift generator writes for templated
protocols (its option "templates"). The message classes keep their virtual
write; the connector's body encoder calls these instead, so that its protocol's
calls are direct and inline rather than three virtual calls for every field.

Usage: gen_body_writers.py THRIFT OUTPUT IDL...
"""

import os
import re
import subprocess
import sys
import tempfile

WRITE = re.compile(r"template <class Protocol_>\nuint32_t (\w+)::write\(Protocol_\* oprot\) const \{\n(.*?)\n\}\n",
                   re.S)


def writers(thrift, idl, scratch):
    subprocess.run([thrift, "--gen", "cpp:no_skeleton,templates", "-out", scratch, idl], check=True)
    name = os.path.splitext(os.path.basename(idl))[0]
    with open(os.path.join(scratch, name + "_types.tcc"), encoding="utf-8") as tcc:
        text = tcc.read()
    found = []
    for match in WRITE.finditer(text):
        struct, body = match.group(1), match.group(2)
        # A member struct and a struct in a list are written by their own functions.
        body = re.sub(r"this->(\w+)\.write\(oprot\)", r"WriteBody(message.\1, oprot)", body)
        body = re.sub(r"\(\*(_iter\d+)\)\.write\(oprot\)", r"WriteBody(*\1, oprot)", body)
        body = body.replace("this->", "message.")
        if "this" in body or ".write(" in body:
            raise SystemExit("%s: %s writes in a way this script does not know" % (idl, struct))
        found.append((struct, body))
    if len(found) != text.count("::write(Protocol_* oprot) const {"):
        raise SystemExit("%s: not every write was found" % idl)
    return name, found


def main():
    thrift, output, idls = sys.argv[1], sys.argv[2], sys.argv[3:]
    with tempfile.TemporaryDirectory() as scratch:
        units = [writers(thrift, idl, scratch) for idl in idls]
    lines = ["// Written by gen_body_writers.py from the panel schema when the library is built.",
             "#pragma once", ""]
    lines += ['#include "%s_types.h"' % name for name, _ in units]
    lines += ["", "#include <thrift/protocol/TProtocol.h>", "", "namespace Kestova::Services::Connector::Body", "{"]
    for _, found in units:
        lines += ["template <class Protocol_>\nuint32_t WriteBody(const ::%s& message, Protocol_* oprot);" % struct
                  for struct, _ in found]
    for _, found in units:
        for struct, body in found:
            lines += ["", "template <class Protocol_>",
                      "uint32_t WriteBody(const ::%s& message, Protocol_* oprot)" % struct, "{", body, "}"]
    lines += ["", "} // namespace Kestova::Services::Connector::Body", ""]
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
