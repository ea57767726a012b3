"""The main window as a user meets it: frame, place, controls, pop-up menu, keyboard, picture."""
from __future__ import annotations

import re
import subprocess

import pytest

from harness import poll

# Window style bits.
WS_CAPTION = 0x00C00000
WS_SYSMENU = 0x00080000
WS_THICKFRAME = 0x00040000
WS_MINIMIZEBOX = 0x00020000
WS_MAXIMIZEBOX = 0x00010000
WS_BORDER = 0x00800000
WS_TABSTOP = 0x00010000
WS_EX_TOPMOST = 0x00000008
WS_EX_TOOLWINDOW = 0x00000080
WS_EX_CLIENTEDGE = 0x00000200
WS_EX_STATICEDGE = 0x00020000
# Button styles.
BS_TYPEMASK = 0x0F
BS_AUTOCHECKBOX = 0x03
BS_LEFTTEXT = 0x20
BS_HORZMASK = 0x300
BS_LEFT = 0x100
BS_VERTMASK = 0xC00
BS_VCENTER = 0xC00
BS_MULTILINE = 0x2000
# Static styles.
SS_TYPEMASK = 0x1F
SS_LEFT = 0x00
SS_CENTER = 0x01
SS_SUNKEN = 0x1000

# System menu commands.
SC_SIZE, SC_MOVE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE = 0xF000, 0xF010, 0xF020, 0xF030, 0xF060
MF_GRAYED = 0x1

OUTER_SIZE = (402, 207)

# The controls that have a window, in creation order (timers have none): class, caption, left,
# top, width, height in the client area, and the alignment of a label's text.
CONTROLS = [
    ("Static", "", (5, 158, 80, 16), SS_LEFT),             # 版本号标签 (its text comes at start-up)
    ("Button", "电力负载为0", (238, 104, 96, 24), None),    # 选择框1电力负载
    ("Button", "快速建造", (104, 104, 72, 24), None),       # 选择框1快速建造
    ("Button", "金钱", (104, 64, 56, 24), None),            # 选择框2金钱
    ("Button", "电量", (238, 64, 56, 24), None),            # 选择框1电力
    ("Static", "", (64, 24, 252, 24), SS_CENTER),          # 标签1
]
VERSION_TEXT = "版本号：3.2"

# Points of the client area that belong to no control.
BACKGROUND_POINTS = [(20, 100), (200, 150), (350, 10)]


@pytest.fixture
def ravkit(start_ravkit, main_window, probe):
    """A running Ravkit with its window and controls read right after it appeared."""
    process = start_ravkit()
    window = main_window(process)
    return process, window


def test_window_frame_title_size_and_place(ravkit, probe):
    _, window = ravkit
    screen = probe.one("screen")
    assert window["title"] == "Ravkit"
    assert window["class"] == "RavkitMainWindow"
    left, top, width, height = window["rect"]
    assert (width, height) == OUTER_SIZE
    assert (left, top) == ((screen["width"] - OUTER_SIZE[0]) // 2, (screen["height"] - OUTER_SIZE[1]) // 2)
    style, exstyle = window["style"], window["exstyle"]
    assert style & WS_CAPTION == WS_CAPTION and style & WS_SYSMENU
    assert style & WS_MINIMIZEBOX, "a minimise button"
    assert not style & WS_MAXIMIZEBOX, "no maximise button"
    assert not style & WS_THICKFRAME, "a fixed border: not resizable"
    assert not exstyle & WS_EX_TOPMOST and not exstyle & WS_EX_TOOLWINDOW, "an ordinary taskbar window"
    assert window["menu"] is False, "no menu bar"
    assert window["owner"] == 0 and window["visible"] and window["enabled"]


def test_window_is_centred_on_a_screen_of_another_size(wine, build, probe):
    desktop, size = "ravkit-900x700", (900, 700)
    wine.start_in_desktop(build.ravkit_exe, desktop, size)
    window = probe.one("find-window", "--class", "RavkitMainWindow", "--desktop", desktop, "--timeout", 10000)
    screen = probe.one("screen", "--desktop", desktop)
    assert (screen["width"], screen["height"]) == size
    assert window["rect"] == [(900 - 402) // 2, (700 - 207) // 2, 402, 207]
    probe("close", window["hwnd"])
    assert poll(lambda: all(p["pid"] != window["pid"] for p in wine.processes()), timeout=10)


def test_controls_in_creation_order_with_their_styles_and_places(ravkit, probe):
    _, window = ravkit
    controls = probe.controls(window["hwnd"])
    assert [(c["class"].lower(), c["text"] if c["class"] == "Button" else None, tuple(c["rect"])) for c in controls] == \
        [(cls.lower(), caption if cls == "Button" else None, rect) for cls, caption, rect, _ in CONTROLS]
    for control, (cls, _, _, align) in zip(controls, CONTROLS):
        style = control["style"]
        assert control["visible"] and control["enabled"]
        assert not style & WS_BORDER and not control["exstyle"] & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)
        if cls == "Button":
            assert style & BS_TYPEMASK == BS_AUTOCHECKBOX, control
            assert not style & BS_LEFTTEXT, "box on the left, caption to its right"
            assert style & BS_HORZMASK in (0, BS_LEFT), "caption left-aligned"
            assert style & BS_VERTMASK in (0, BS_VCENTER), "caption vertically centred"
            assert style & BS_MULTILINE, "caption may wrap"
            assert style & WS_TABSTOP, "takes part in Tab movement"
            assert control["checked"] == 0
        else:
            assert style & SS_TYPEMASK == align, control
            assert not style & SS_SUNKEN
    version, status = controls[0], controls[-1]
    assert version["text"] == VERSION_TEXT
    # The status line belongs to the game watch; with no game it is empty or says so in red.
    assert status["text"] in ("", "红警2共和国之辉未运行")


def test_every_control_uses_the_default_gui_font(ravkit, probe):
    _, window = ravkit
    fonts = probe("fonts", window["hwnd"])
    controls = fonts[1:]  # the first line is the window itself, which draws no text of its own
    assert [f["id"] for f in controls] == [c["id"] for c in probe.controls(window["hwnd"])]
    assert all(f["default_gui_font"] for f in controls), controls


def test_the_check_boxes_are_common_controls_6_as_the_manifest_asks(ravkit, probe):
    _, window = ravkit
    buttons = [f for f in probe("fonts", window["hwnd"]) if "common_controls_6" in f]
    assert len(buttons) == 4 and all(b["common_controls_6"] for b in buttons), buttons


def test_the_program_icon_is_the_large_and_the_small_icon(ravkit, probe):
    _, window = ravkit
    icons = probe.one("icons", window["hwnd"])
    assert icons["default_icon"] != 0, "the DEFAULT_ICON resource"
    assert icons["big_is_default_icon"] and icons["small_is_default_icon"], icons


def test_the_window_moves_by_its_caption_and_does_not_maximise(ravkit, probe):
    _, window = ravkit
    left, top, width, height = window["rect"]
    caption = (left + 100, top + (window["client"][1] - top) // 2)
    def rect_now() -> list[int]:
        return probe.one("window", window["hwnd"])["rect"]

    # The window follows each step of the pointer before the next one comes.
    probe.drag(caption, (caption[0] + 30, caption[1] + 20), steps=3,
               follow=lambda p: rect_now()[:2] == [left + p[0] - caption[0], top + p[1] - caption[1]])
    assert poll(lambda: rect_now()[:2] == [left + 30, top + 20], timeout=3)
    moved = rect_now()
    assert moved == [left + 30, top + 20, width, height]
    # A double click on the caption maximises a window that can be maximised; this one stays.
    probe.x_click(caption[0] + 30, caption[1] + 20, times=2)
    assert not poll(lambda: rect_now() != moved, timeout=1)


def test_background_is_the_dialog_face_colour(ravkit, probe):
    _, window = ravkit
    face = probe.one("screen")["btnface"]
    x0, y0 = window["client"][:2]
    for x, y in BACKGROUND_POINTS:
        # On a busy machine the window is on the screen a while before it has painted itself.
        read: list[str] = []
        painted = poll(lambda: read.append(probe.one("pixel", x0 + x, y0 + y)["rgb"]) or read[-1] == face, 10, 0.1)
        assert painted, f"({x}, {y}) reads {read[-1]}, not the face colour {face}"


@pytest.mark.parametrize("point", BACKGROUND_POINTS)
def test_right_click_on_the_background_opens_the_popup_at_pointer_plus_three(ravkit, probe, point):
    _, window = ravkit
    x, y = window["client"][0] + point[0], window["client"][1] + point[1]
    probe.click_at(x, y, right=True, hwnd=window["hwnd"])
    menu = probe.one("popup-menu")
    try:
        assert menu["rect"][:2] == [x + 3, y + 3]
        assert menu["owner"] == window["hwnd"]
        assert menu["items"] == ["升级", "关于"]
        upgrade, about = menu["entries"]
        assert upgrade["submenu"] and upgrade["items"] == ["检测升级"]
        assert not about["submenu"]
        # Nothing checked, greyed or hidden; no separator.
        assert all(e["state"] & 0x0B == 0 and e["type"] & 0x800 == 0 for e in menu["entries"])
    finally:
        probe("key", "ESC")
    probe("wait-gone", menu["hwnd"], "--timeout", 2000)
    assert probe.maybe("window", window["hwnd"])["visible"], "Esc closed the menu only"


def test_right_click_on_a_control_opens_no_popup(ravkit, probe):
    _, window = ravkit
    for control in probe.controls(window["hwnd"]):
        probe.click(control, right=True)
        opened = probe.maybe("popup-menu", "--timeout", 300)
        if opened:
            probe("key", "ESC")
        assert opened is None, f"a right click on {control['class']} {control['text']!r} opened a menu"


def test_right_click_on_the_caption_opens_the_system_menu_with_size_and_maximise_greyed(ravkit, probe):
    _, window = ravkit
    left, top = window["rect"][:2]
    probe.click_at(left + 150, top + (window["client"][1] - top) // 2, right=True, hwnd=window["hwnd"])
    menu = probe.one("popup-menu")
    probe("key", "ESC")
    assert "关于" not in menu["items"] and "升级" not in menu["items"], "not the program's pop-up"
    by_id = {e["id"]: e for e in menu["entries"]}
    assert SC_CLOSE in by_id and SC_MOVE in by_id and SC_MINIMIZE in by_id, "the system menu"
    assert by_id[SC_SIZE]["state"] & MF_GRAYED and by_id[SC_MAXIMIZE]["state"] & MF_GRAYED
    assert not by_id[SC_MOVE]["state"] & MF_GRAYED and not by_id[SC_MINIMIZE]["state"] & MF_GRAYED


def test_tab_and_shift_tab_move_the_focus_between_the_check_boxes(ravkit, probe):
    _, window = ravkit
    boxes = {c["hwnd"] for c in probe.controls(window["hwnd"]) if c["class"] == "Button"}

    def focus() -> int:
        return probe.one("focus", window["hwnd"])["hwnd"]

    def press(*key: str) -> int:
        """Presses the key and returns the check box that has the focus once it has moved: the
        window's thread takes the key when it gets to it, on a busy machine a while later, and
        while the window comes to the front the focus may pass through the window itself."""
        before = focus()
        probe("key", *key, "--hwnd", window["hwnd"])
        seen: list[int] = []

        def moved_to_a_box() -> int | None:
            seen.append(focus())
            return seen[-1] if seen[-1] != before and seen[-1] in boxes else None
        moved = poll(moved_to_a_box, 5, 0.05)
        assert moved, f"the focus did not move from {before} to a check box on {key}: {seen[-5:]} (boxes {boxes})"
        return moved

    order = [press("TAB") for _ in range(5)]
    assert set(order[:4]) == boxes, "each check box once in a round"
    assert order[4] == order[0], "the round starts again"
    assert press("TAB", "--shift") == order[3], "Shift+Tab goes back"


def test_enter_and_f1_do_nothing_and_esc_closes_with_exit_code_0(ravkit, probe):
    process, window = ravkit
    for key in ("RETURN", "F1"):
        probe("key", key, "--hwnd", window["hwnd"])
    with pytest.raises(subprocess.TimeoutExpired):
        process.wait(0.5)
    assert probe.one("window", window["hwnd"])["visible"]
    probe("key", "ESC", "--hwnd", window["hwnd"])
    assert process.wait(10) == 0


@pytest.mark.parametrize("how", ["close-button", "alt-f4", "system-menu"])
def test_closing_the_window_ends_the_program_with_exit_code_0(ravkit, probe, how):
    process, window = ravkit
    if how == "close-button":
        probe("close", window["hwnd"])
    elif how == "alt-f4":
        probe("key", "F4", "--alt", "--hwnd", window["hwnd"])
    else:
        left, top = window["rect"][:2]
        probe.click_at(left + 150, top + (window["client"][1] - top) // 2, right=True, hwnd=window["hwnd"])
        close = [e["text"] for e in probe.one("popup-menu")["entries"] if e["id"] == SC_CLOSE]
        probe.choose_menu(*close)
    assert process.wait(10) == 0


def picture_pixels(path, rect: list[int]) -> dict[tuple[int, int], tuple[int, int, int]]:
    """The pixels of a rectangle ([left, top, width, height] on the screen) of a saved screenshot,
    by their place inside the rectangle."""
    x, y, w, h = rect
    out = subprocess.run(["convert", str(path), "-crop", f"{w}x{h}+{x}+{y}", "+repage", "txt:-"],
                         capture_output=True, text=True, check=True, timeout=60).stdout
    pixels = {}
    for line in out.splitlines():
        match = re.match(r"(\d+),(\d+):.*#([0-9A-Fa-f]+)", line)
        if match:
            digits = match.group(3)
            step = 4 if len(digits) in (12, 16) else 2  # 16 bits a channel: its high byte
            rgb = tuple(int(digits[i * step:i * step + 2], 16) for i in range(3))
            pixels[(int(match.group(1)), int(match.group(2)))] = rgb
    assert len(pixels) == w * h, f"{len(pixels)} pixels read of {w}x{h}"
    return pixels


def is_red(rgb) -> bool:
    return rgb[0] > 150 and rgb[1] < 90 and rgb[2] < 90


def is_blue(rgb) -> bool:
    return rgb[2] > 150 and rgb[0] < 90 and rgb[1] < 90


def is_ink(rgb) -> bool:
    """A grey dark enough to belong to a black caption (drawn smoothed: few pixels are pure black)."""
    return max(rgb) < 128 and max(rgb) - min(rgb) < 24


def test_the_screenshot_shows_the_window_as_ravkit_draws_it(ravkit, probe, screenshot):
    """A picture of the real window, with no game running: the status line in red, centred in its
    place, every caption and the version line drawn in black where its control lies, and the
    dialog face colour around them."""
    _, window = ravkit
    controls = probe.controls(window["hwnd"])
    status = controls[-1]
    assert poll(lambda: probe.controls(window["hwnd"])[-1]["text"] == "红警2共和国之辉未运行", 6, 0.2), \
        "the watch's first tick names the missing game"
    probe("move", 2, 2)  # the pointer off the window: no tooltip over the picture
    path = screenshot("main-window")
    face = tuple(int(probe.one("screen")["btnface"][i:i + 2], 16) for i in (0, 2, 4))

    # The status line: red text, none blue, centred in the label.
    label = picture_pixels(path, status["screen"])
    red = [xy for xy, rgb in label.items() if is_red(rgb)]
    assert len(red) > 20 and not any(is_blue(rgb) for rgb in label.values()), \
        f"{len(red)} red pixels in the status line"
    middle = (min(x for x, _ in red) + max(x for x, _ in red)) / 2
    assert abs(middle - status["screen"][2] / 2) <= 8, f"the text's middle at {middle} of {status['screen'][2]}"

    # The version line and each check box: black text in the control's own place.
    for control in controls[:-1]:
        pixels = picture_pixels(path, control["screen"])
        ink = sum(1 for rgb in pixels.values() if is_ink(rgb))
        assert ink > 20, f"{control['class']} {control['text']!r}: {ink} dark pixels"
        assert not any(is_red(rgb) for rgb in pixels.values()), f"{control['text']!r} is drawn in black only"

    # Around the controls the window shows the dialog face colour.
    client = picture_pixels(path, window["client"])
    for x, y in BACKGROUND_POINTS:
        assert client[(x, y)] == face, (x, y, client[(x, y)], face)
