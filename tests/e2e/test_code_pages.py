"""Every text a player reads, on a Windows of each system code page: Simplified Chinese (936),
Traditional Chinese (950), Japanese (932), English (1252), and a Chinese one with UTF-8 as its code
page (65001), each given to the programs as Wine gives it (harness/codepages.py). Ravkit lies in a
folder named in Chinese or in Korean, beside the stand-in game; the texts are read through the wide
functions, so each must be the very characters of the 936 run, whatever the code page.

One scenario per code page for the window (one Ravkit for all its texts, a second one from the other
folder for the notice), one for an update into a folder named in both scripts."""
from __future__ import annotations

from pathlib import Path

import pytest

from harness import deadline, poll
from harness.codepages import CODE_PAGES, code_page_of, environment, place_exe
from harness.follow import WindowFollower
from harness.game import FAST_BUILD, patch_bytes, text_colour
from harness.updater import (LOG_ENDED, LOG_ID, LOG_STARTED, LOG_WAITING, ROW_NAME, ROW_OPERATION, TITLE,
                             WINDOW_CLASS, make_zip, sign, window_state)
from harness.updates import MANIFEST_PATH, manifest

CHINESE, KOREAN = "红警助手", "게임도구"
MAIN_CLASS = "RavkitMainWindow"
VERSION_ID, STATUS_ID, POWER_LOAD_ID, FAST_BUILD_ID, MONEY_ID, POWER_ID = 101, 106, 102, 103, 104, 105
BOX_IDS = (POWER_LOAD_ID, FAST_BUILD_ID, MONEY_ID, POWER_ID)
MAKER = "作者：虚构工作室（示例）"
CONTACT = " 联系电话：000-0000-0000（虚构）"
ABOUT_TEXTS = [f"{MAKER}\r\n\r\n{CONTACT}"] + [f"{MAKER}   ({n})\r\n\r\n{CONTACT}" for n in range(5, -1, -1)]

# What the player reads on the window, as the 936 run shows it.
WINDOW_TEXTS = {
    "title": "Ravkit",
    "boxes": ["电力负载为0", "快速建造", "金钱", "电量"],
    "version line": "版本号：3.2",
    "status line": ("红警2共和国之辉", "blue"),
    "tooltips": [f"快捷键：Ctrl+Shift+F{n}" for n in range(1, 5)],
    "pop-up menu": (["升级", "关于"], ["检测升级"]),
    "About box": "关于作者",
    "About texts in order": True,
    "lock dialog": ("金钱", ["请输入金钱数"], ["确认输入(&O)", "取消(&C)"], "10000"),
    "attached": True,
    "second start": ("提示信息", "程序已运行，请确定！"),
}

UPDATE_NOTES = "新版本 3.3\n修复若干问题"
UPDATER_HEADERS = ["任务名称", "任务大小", "下载进度", "下载速度", "相关操作"]
# Files of the update named in Chinese: marked UTF-8 in the archive, and one not marked (code page 936,
# as archivers of a Chinese system write it).
UTF8_NAMED = {"地图/新地图.map": b"a new map\n", "说明.txt": "升级说明".encode("utf-8")}
GBK_NAMED = ("存档/记录.txt", b"kept under its GBK name\n")


def ids(code_page: int) -> str:
    return f"cp{code_page}"


def dialog_of(probe, pid: int, timeout: float = 15) -> dict | None:
    """The dialog or message box that process `pid` shows next, whatever its title reads."""
    found = poll(lambda: probe("windows", "--class", "#32770", "--pid", pid), timeout, 0.2)
    if not found:
        return None
    return probe.one("dialog", "--title", found[0]["title"], "--pid", pid)


def start_in(wine, probe, exe: Path, code_page: int):
    """Ravkit started from its folder on a system of that code page, with its main window."""
    process = wine.start(exe, cwd=exe.parent, env=environment(code_page))
    window = probe.maybe("find-window", "--class", MAIN_CLASS, "--pid", process.winpid(timeout=deadline(10)),
                         "--timeout", 20000)
    assert window, f"Ravkit from {exe.parent.name} showed no window (exit code {process.exit_code})"
    return process, window


@pytest.mark.parametrize("code_page", CODE_PAGES, ids=ids)
def test_every_text_of_the_window_reads_as_written(code_page, wine, build, probe, tmp_path, start_game):
    game = start_game()
    game.winpid()
    ravkit, window = start_in(wine, probe, place_exe(build.ravkit_exe, tmp_path / CHINESE, code_page), code_page)
    pid, hwnd = window["pid"], window["hwnd"]
    seen: dict[str, object] = {"code page": code_page_of(probe, window), "title": window["title"]}
    controls = {c["id"]: c for c in probe.controls(hwnd)}
    seen["boxes"] = [controls[i]["text"] for i in BOX_IDS]
    seen["version line"] = controls[VERSION_ID]["text"]

    def status() -> tuple[str, str | None]:
        label = next(c for c in probe.controls(hwnd) if c["id"] == STATUS_ID)
        return label["text"], text_colour(probe, label)
    reading: list[tuple[str, str | None]] = []
    poll(lambda: reading.append(status()) or reading[-1] == WINDOW_TEXTS["status line"], 10, 0.2)
    seen["status line"] = reading[-1]

    # The pop-up menu, read and left; then its second item, whatever it reads, opens the About box.
    x, y = window["client"][0] + 20, window["client"][1] + 100
    menu = probe.open_popup(x, y, hwnd)
    seen["pop-up menu"] = (menu["items"], menu["entries"][0]["items"])
    follower = WindowFollower(wine, build, ["--class", "#32770", "--pid", pid, "--control", 0xFFFF], deadline(20))
    probe.choose_menu(menu["items"][1])
    about = dialog_of(probe, pid)
    seen["About box"] = about and about["title"]
    shown = []
    for line in follower.lines():
        if line.get("text") and line.get("visible") and (not shown or shown[-1] != line["text"]):
            shown.append(line["text"])
    # The count goes down to 0, the box closing itself; a slow machine may show a count before
    # the first form ever reached the screen, never another text or another order.
    seen["About texts in order"] = (len(shown) >= 4 and all(t in ABOUT_TEXTS for t in shown)
                                    and shown == sorted(shown, key=ABOUT_TEXTS.index)) or shown
    assert poll(lambda: not probe("windows", "--class", "#32770", "--pid", pid), 10, 0.2), "the About box stays"

    # A lock's input dialog: opened by its box, read, and cancelled.
    probe.click(controls[MONEY_ID])
    dialog = dialog_of(probe, pid)
    if dialog:
        edit = next((c["text"] for c in probe.controls(dialog["hwnd"]) if c["class"].lower() == "edit"), None)
        seen["lock dialog"] = (dialog["title"], dialog["statics"], dialog["buttons"], edit)
        probe.answer(dialog["title"], dialog["buttons"][1], pid=pid)
    else:
        seen["lock dialog"] = None

    # The tooltip of each box, the pointer on it; off the window first.
    tips = []
    probe.pointer_to(window["rect"][0] - 40, window["rect"][1] - 40)
    for box in BOX_IDS:
        bx, by, bw, bh = controls[box]["screen"]
        probe.pointer_to(bx + bw // 2, by + bh // 2)
        shown_tip: list[list[str]] = []
        poll(lambda: shown_tip.append([t["title"] for t in probe("windows", "--class", "tooltips_class32", "--pid", pid)
                                       if t["title"]]) or len(shown_tip[-1]) == 1 and shown_tip[-1][0] not in tips, 6, 0.2)
        tips.append(shown_tip[-1][0] if len(shown_tip[-1]) == 1 else shown_tip[-1])
    seen["tooltips"] = tips

    # Attached: the box switched writes the patch into the game.
    probe.click(controls[FAST_BUILD_ID])
    seen["attached"] = bool(poll(lambda: patch_bytes(probe, game, FAST_BUILD) == FAST_BUILD.on, 5, 0.1))

    # A second Ravkit of that name, from the folder named in Korean, is turned away with the notice.
    second = wine.start(place_exe(build.ravkit_exe, tmp_path / KOREAN, code_page), cwd=tmp_path / KOREAN,
                        env=environment(code_page))
    notice = dialog_of(probe, second.winpid(timeout=deadline(10)), timeout=20)
    seen["second start"] = notice and (notice["title"], notice["text"])
    if notice:
        probe.answer(notice["title"], notice["buttons"][0], pid=notice["pid"])
        assert second.wait(deadline(10)) == 0
    assert ravkit.alive()

    assert seen == {"code page": code_page, **WINDOW_TEXTS}


def version_line_of_child(wine, probe, parent: int) -> str | None:
    """The version line of the Ravkit that the Updater (process `parent`) started, once its window is
    up. That Ravkit is ended only after the Updater has ended: the Updater keeps the install once the
    program says it is up, just after its window shows, and undoes it for a program that ends first."""
    child = poll(lambda: next((p for p in wine.processes()
                               if p["name"].lower() == "ravkit.exe" and p["parent"] == parent), None), 30, 0.3)
    if not child:
        return None
    try:
        window = probe.maybe("find-window", "--class", MAIN_CLASS, "--pid", child["pid"], "--timeout", 20000)
        line = window and next(c["text"] for c in probe.controls(window["hwnd"]) if c["id"] == VERSION_ID)
        assert poll(lambda: not any(p["pid"] == parent for p in wine.processes()), 60, 0.3), \
            "the Updater did not end after the program came up"
        return line
    finally:
        probe("kill", child["pid"], check=False)


def archive_with_chinese_names(new_exe: Path) -> bytes:
    """The update: the new Ravkit.exe and files named in Chinese, one name of them not marked UTF-8
    but written in code page 936 (its placeholder, of the same length, replaced in both headers)."""
    name, content = GBK_NAMED
    raw = name.encode("gbk")
    placeholder = "Q" * len(raw)
    data = make_zip({"Ravkit.exe": new_exe.read_bytes(), **UTF8_NAMED, placeholder: content})
    assert data.count(placeholder.encode()) == 2, "the local header and the central directory"
    return data.replace(placeholder.encode(), raw)


def update_texts(code_page: int) -> dict[str, object]:
    """What the player reads and finds along an update, as the 936 run shows it."""
    return {
        "code page": code_page,
        "second start": ("提示信息", "程序已运行，请确定！"),
        "offer": ("版本升级", f"发现有新版本可以更新！\r\n\r\n版本号：3.3\r\n下载说明：{UPDATE_NOTES}"),
        "Ravkit ended": True,
        "Updater code page": code_page,
        "Updater window": "下载管理器",
        "Updater headers": UPDATER_HEADERS,
        "Updater task": (TITLE, "下载结束"),
        "Updater log": [LOG_STARTED, LOG_ENDED, LOG_WAITING],
        "restarted version line": "版本号：3.3",
        "files": {**UTF8_NAMED, GBK_NAMED[0]: GBK_NAMED[1]},
        "program": True,
    }


def so_far(seen: dict, expected: dict) -> None:
    """Fails with everything read up to here when it differs from what was expected of it."""
    assert seen == {k: expected[k] for k in seen}


@pytest.mark.parametrize("code_page", CODE_PAGES, ids=ids)
def test_an_update_lands_under_its_own_names_in_a_folder_named_in_korean_and_chinese(
        code_page, wine, build, probe, server, tmp_path):
    expected = update_texts(code_page)
    folder = tmp_path / KOREAN / CHINESE
    exe = place_exe(build.ravkit_exe, folder, code_page)
    publish = tmp_path / "publish"
    new_exe = place_exe(build.variant_exe("ravkit-3.3"), publish, code_page)
    archive = publish / "update.zip"
    archive.write_bytes(archive_with_chinese_names(new_exe))
    private_key = Path(build.setting("RAVKIT_UPDATE_PUBKEY")).parent / "private.pem"
    server.serve("/files/update.zip", archive.read_bytes())
    server.serve("/files/update.zip.sig", sign(archive, private_key))
    server.serve(MANIFEST_PATH, manifest("3.3", notes=UPDATE_NOTES, url=server.url("/files/update.zip"), title=TITLE))

    first, window = start_in(wine, probe, exe, code_page)
    # A second Ravkit of that file, turned away, holds its notice open: the Updater then waits for
    # it to end, its window full, until the notice is answered.
    second = wine.start(exe, cwd=folder, env=environment(code_page))
    notice = dialog_of(probe, second.winpid(timeout=deadline(10)), timeout=20)
    assert notice, "the second Ravkit shows no notice"
    seen: dict[str, object] = {"code page": code_page_of(probe, window), "second start": (notice["title"], notice["text"])}

    menu = probe.open_popup(window["client"][0] + 20, window["client"][1] + 100, window["hwnd"])
    probe.choose_menu(menu["items"][0], menu["entries"][0]["items"][0])
    prompt = dialog_of(probe, window["pid"])
    assert prompt, "no offer of the new version"
    seen["offer"] = (prompt["title"], prompt["text"])
    probe.answer(prompt["title"], prompt["buttons"][0], pid=window["pid"])
    seen["Ravkit ended"] = bool(poll(lambda: not first.alive(), 10, 0.2)) and first.exit_code == 0
    so_far(seen, expected)

    updater = probe.one("find-window", "--class", WINDOW_CLASS, "--timeout", 30000)
    seen["Updater code page"] = code_page_of(probe, updater)
    poll(lambda: LOG_WAITING in (window_state(probe, updater["hwnd"]) or {LOG_ID: {"text": ""}})[LOG_ID]["text"], 60, 0.3)
    state = window_state(probe, updater["hwnd"])
    assert state, "the Updater's window went before the program ended"
    seen["Updater window"] = probe.one("window", updater["hwnd"])["title"]
    seen["Updater headers"] = [state[i]["text"] for i in range(103, 108)]
    seen["Updater task"] = (state[ROW_NAME]["text"], state[ROW_OPERATION]["text"])
    seen["Updater log"] = [piece for piece in (LOG_STARTED, LOG_ENDED, LOG_WAITING) if piece in state[LOG_ID]["text"]]
    so_far(seen, expected)

    probe.answer(notice["title"], notice["buttons"][0], pid=notice["pid"])
    assert second.wait(deadline(10)) == 0
    seen["restarted version line"] = version_line_of_child(wine, probe, updater["pid"])
    seen["files"] = {name: (folder / name).read_bytes() if (folder / name).is_file() else None
                     for name in [*UTF8_NAMED, GBK_NAMED[0]]}
    seen["program"] = (folder / "Ravkit.exe").read_bytes() == new_exe.read_bytes()
    assert seen == expected
