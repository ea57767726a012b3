"""The update check's side of the scenarios: the manifest a local server hands out, the host the
test build asks, and the titles and boxes of a check."""
from __future__ import annotations

from xml.sax.saxutils import quoteattr

MANIFEST_PATH = "/红警2共和国之辉.xml"
TITLE_CHECKING = "检测升级中..."
TITLE_NO_NEW = "未检测到新版本"
PROMPT_TITLE = "版本升级"
NOTICE_TITLE = "提示信息"


def manifest(version: str, notes: str = "修复若干问题", url: str = "http://127.0.0.1/update.zip",
             title: str = "Ravkit升级", file_name: str = "update.zip") -> bytes:
    attributes = {"版本号": version, "升级说明": notes, "下载地址": url, "文件标题": title, "文件名": file_name}
    body = " ".join(f"{k}={quoteattr(v)}" for k, v in attributes.items())
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<最新版本>\n  <版本信息 {body}/>\n</最新版本>\n'.encode("utf-8")


def update_port(build) -> int:
    """The port of the update host the build was made for (a 127.0.0.1 test build)."""
    host = build.setting("RAVKIT_UPDATE_HOST")
    name, _, port = host.partition(":")
    if name != "127.0.0.1" or not port:
        raise RuntimeError(f"the build points at {host!r}: build with -DRAVKIT_UPDATE_HOST=127.0.0.1:<port>")
    return int(port)
