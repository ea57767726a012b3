#!/usr/bin/env python3
"""Serves a release folder (release.sh's output) as the update host, on 127.0.0.1 only, to try it
before it is published: the files as they are, except that the manifest's download address is moved
to this server (the release statement signs the archive and its version, not the manifest, so the
check is the same as against the real host).
    serve_release.py FOLDER PORT"""
from __future__ import annotations

import functools
import http.server
import re
import sys
from pathlib import Path
from urllib.parse import unquote

MANIFEST = "红警2共和国之辉.xml"


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if unquote(self.path.split("?")[0]) == "/" + MANIFEST:
            text = (Path(self.directory) / MANIFEST).read_text(encoding="utf-8")
            local = f"http://127.0.0.1:{self.server.server_port}/update.zip"
            body = re.sub(r'下载地址="[^"]*"', f'下载地址="{local}"', text).encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder, port = Path(sys.argv[1]), int(sys.argv[2])
    if not (folder / MANIFEST).is_file():
        print(f"serve_release.py: {folder} holds no {MANIFEST}", file=sys.stderr)
        return 2
    handler = functools.partial(Handler, directory=str(folder))
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"serving {folder} at http://127.0.0.1:{port}/", flush=True)
        server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
