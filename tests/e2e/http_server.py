"""A small HTTP/1.1 server on 127.0.0.1 for the end-to-end scenarios, written on plain sockets so
that it can misbehave on purpose and record exactly what a client sent.

    server = HttpServer().start()          # or HttpServer(port=18765); also a context manager
    server.serve("/u.zip", data)           # a file from bytes (also serve_folder(folder, prefix))
    server.serve("/u.zip", data, drop_after=4096, drop_times=1)   # connection dropped mid-body once
    server.serve("/u.zip.sig", status=404, body=b"<html>...</html>")
    url = server.url("/u.zip")
    server.requests                        # every request: method, raw path bytes, version, headers

Routes are matched by path, whether the client sent it raw (UTF-8 or GBK) or percent-encoded;
an unknown path answers 404 with a small HTML page. Misbehaviour per route:
  status/body       any status with any body (a 404 or 500 error page)
  drop_after        close the connection after this many body bytes (drop_times: only so often;
                    drop_reset: with a reset rather than a clean close)
  no_length         no Content-Length: the body ends when the connection closes
  ranges            honour "Range: bytes=N-" with 206 and Content-Range (default on)
  delay_headers     seconds before the status line; delay_body: seconds between headers and body
  hold              a threading.Event: the status line waits until the test sets it (at most 120 s)
  chunk, chunk_delay  send the body in pieces of this size with a pause between them (slow)
  rate              at most this many body bytes a second, paced over the whole body (a link's speed)
"""
from __future__ import annotations

import re
import socket
import threading
import time
import urllib.parse
from dataclasses import dataclass, field
from pathlib import Path
from typing import Optional

_REASONS = {200: "OK", 206: "Partial Content", 404: "Not Found", 416: "Range Not Satisfiable",
            500: "Internal Server Error", 503: "Service Unavailable"}


@dataclass
class Route:
    body: bytes = b""
    status: int = 200
    content_type: str = "application/octet-stream"
    headers: dict = field(default_factory=dict)
    no_length: bool = False
    ranges: bool = True
    drop_after: Optional[int] = None
    drop_times: Optional[int] = None   # None: every request drops
    drop_reset: bool = False           # end the dropped connection with a reset instead of a close
    delay_headers: float = 0.0
    hold: Optional[threading.Event] = None
    delay_body: float = 0.0
    chunk: int = 64 * 1024
    chunk_delay: float = 0.0
    rate: Optional[float] = None       # bytes per second; None: as fast as the socket takes them
    served: int = 0                    # requests answered so far


@dataclass
class Request:
    method: str
    raw_path: bytes
    version: str
    headers: dict          # lower-case names -> values (latin-1 decoded)
    time: float

    @property
    def path(self) -> str:
        """The path percent-decoded and read as UTF-8 (GBK if it is not UTF-8)."""
        raw = urllib.parse.unquote_to_bytes(self.raw_path.split(b"?", 1)[0])
        try:
            return raw.decode("utf-8")
        except UnicodeDecodeError:
            return raw.decode("gbk", errors="replace")

    def header(self, name: str) -> Optional[str]:
        return self.headers.get(name.lower())


class HttpServer:
    def __init__(self, host: str = "127.0.0.1", port: int = 0) -> None:
        self.host = host
        self._requested_port = port
        self.port = 0
        self.routes: dict[str, Route] = {}
        self.requests: list[Request] = []
        self._lock = threading.Lock()
        self._socket: Optional[socket.socket] = None
        self._thread: Optional[threading.Thread] = None
        self._stopping = threading.Event()
        self._connections: set[socket.socket] = set()

    # -- life

    def start(self) -> "HttpServer":
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind((self.host, self._requested_port))
        s.listen(32)
        s.settimeout(0.2)
        self._socket = s
        self.port = s.getsockname()[1]
        self._thread = threading.Thread(target=self._accept_loop, name=f"http-{self.port}", daemon=True)
        self._thread.start()
        return self

    def stop(self) -> None:
        self._stopping.set()
        if self._thread:
            self._thread.join(5)
        if self._socket:
            self._socket.close()
        with self._lock:
            for c in list(self._connections):
                _close(c)

    def __enter__(self) -> "HttpServer":
        return self.start()

    def __exit__(self, *exc) -> None:
        self.stop()

    # -- content

    def serve(self, path: str, body: bytes = b"", **behaviour) -> Route:
        route = Route(body=body, **behaviour)
        with self._lock:
            self.routes[_normal(path)] = route
        return route

    def serve_folder(self, folder: Path | str, prefix: str = "/") -> None:
        folder = Path(folder)
        for f in folder.rglob("*"):
            if f.is_file():
                self.serve(prefix.rstrip("/") + "/" + f.relative_to(folder).as_posix(), f.read_bytes())

    def remove(self, path: str) -> None:
        with self._lock:
            self.routes.pop(_normal(path), None)

    def url(self, path: str, host: Optional[str] = None) -> str:
        return f"http://{host or self.host}:{self.port}{path}"

    def requests_for(self, path: str) -> list[Request]:
        with self._lock:
            return [r for r in self.requests if _normal(r.path) == _normal(path)]

    # -- serving

    def _accept_loop(self) -> None:
        assert self._socket is not None
        while not self._stopping.is_set():
            try:
                conn, _ = self._socket.accept()
            except socket.timeout:
                continue
            except OSError:
                break
            with self._lock:
                self._connections.add(conn)
            threading.Thread(target=self._handle, args=(conn,), daemon=True).start()

    def _handle(self, conn: socket.socket) -> None:
        try:
            conn.settimeout(30)
            request = _read_request(conn)
            if request is None:
                return
            with self._lock:
                self.requests.append(request)
                route = self._match(request)
                if route is not None:
                    route.served += 1
                    number = route.served
            if route is None:
                page = b"<html><body><h1>404 Not Found</h1></body></html>"
                _send_head(conn, 404, {"Content-Type": "text/html", "Content-Length": str(len(page))})
                conn.sendall(page if request.method != "HEAD" else b"")
                return
            self._respond(conn, request, route, number)
        except OSError:
            pass
        finally:
            _close(conn)
            with self._lock:
                self._connections.discard(conn)

    def _match(self, request: Request) -> Optional[Route]:
        keys = {_normal(request.path)}
        raw = request.raw_path.split(b"?", 1)[0]
        for decoder in ("utf-8", "gbk"):
            try:
                keys.add(_normal(raw.decode(decoder)))
            except UnicodeDecodeError:
                pass
        for key in keys:
            if key in self.routes:
                return self.routes[key]
        return None

    def _respond(self, conn: socket.socket, request: Request, route: Route, number: int) -> None:
        if route.delay_headers:
            time.sleep(route.delay_headers)
        if route.hold is not None:
            route.hold.wait(120)
        body = route.body
        status = route.status
        headers = {"Content-Type": route.content_type if status < 400 else "text/html", **route.headers}
        wanted = request.header("range")
        start = 0
        if status == 200 and route.ranges and wanted:
            m = re.fullmatch(r"\s*bytes=(\d+)-\s*", wanted)
            if m:
                start = int(m.group(1))
                if start >= len(body):
                    _send_head(conn, 416, {"Content-Range": f"bytes */{len(body)}", "Content-Length": "0"})
                    return
                status = 206
                headers["Content-Range"] = f"bytes {start}-{len(body) - 1}/{len(body)}"
        if status == 200 and route.ranges:
            headers["Accept-Ranges"] = "bytes"
        payload = body[start:]
        if not route.no_length:
            headers["Content-Length"] = str(len(payload))
        _send_head(conn, status, headers)
        if request.method == "HEAD":
            return
        if route.delay_body:
            time.sleep(route.delay_body)
        dropping = route.drop_after is not None and (route.drop_times is None or number <= route.drop_times)
        limit = min(route.drop_after, len(payload)) if dropping else len(payload)
        sent = 0
        began = time.monotonic()
        while sent < limit:
            piece = payload[sent:min(limit, sent + route.chunk)]
            conn.sendall(piece)
            sent += len(piece)
            if route.chunk_delay and sent < limit:
                time.sleep(route.chunk_delay)
            if route.rate:
                ahead = began + sent / route.rate - time.monotonic()
                if ahead > 0:
                    time.sleep(ahead)
        if dropping and route.drop_reset:
            # An abrupt end: the client sees a reset instead of the rest of the body.
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")


def _normal(path: str) -> str:
    return urllib.parse.unquote(path.split("?", 1)[0])


def _read_request(conn: socket.socket) -> Optional[Request]:
    data = b""
    while b"\r\n\r\n" not in data:
        piece = conn.recv(4096)
        if not piece:
            return None
        data += piece
        if len(data) > 65536:
            return None
    head = data.split(b"\r\n\r\n", 1)[0].split(b"\r\n")
    parts = head[0].split(b" ")
    if len(parts) != 3:
        return None
    headers = {}
    for line in head[1:]:
        if b":" in line:
            name, value = line.split(b":", 1)
            headers[name.decode("latin-1").strip().lower()] = value.decode("latin-1").strip()
    return Request(parts[0].decode("latin-1"), parts[1], parts[2].decode("latin-1"), headers, time.time())


def _send_head(conn: socket.socket, status: int, headers: dict) -> None:
    lines = [f"HTTP/1.1 {status} {_REASONS.get(status, 'Status')}", "Connection: close", *(f"{k}: {v}" for k, v in headers.items())]
    conn.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))


def _close(conn: socket.socket) -> None:
    try:
        conn.close()
    except OSError:
        pass
