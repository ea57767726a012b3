"""The two code patches, read back from the stand-in game's memory: the exact bytes after on and off
passes (also an off pass into a game that never had the on values), nothing outside the ranges,
and a click without a game that changes only the box."""
from __future__ import annotations

import time

import pytest

from harness import box_state, click_box, poll
from harness.game import FAST_BUILD, POWER_LOAD, Patch, patch_bytes

# The stand-in started with --blank-code holds int3 bytes on both code pages instead of the
# original code, so every byte a pass writes shows.
BLANK = 0xCC
MARGIN = 4  # bytes read on each side of a range


def around(probe, game, patch: Patch) -> bytes:
    return patch_bytes(probe, game, patch, MARGIN)


def framed(body: bytes) -> bytes:
    return bytes([BLANK] * MARGIN) + body + bytes([BLANK] * MARGIN)


def wait_bytes(probe, game, patch: Patch, expected: bytes) -> None:
    got = poll(lambda: around(probe, game, patch) == expected, 5, 0.1)
    assert got, f"{patch.caption}: {around(probe, game, patch).hex(' ')} != {expected.hex(' ')}"


@pytest.fixture
def attached(start_game, start_ravkit, ravkit_dir, main_window, probe):
    """A blank-code game and Ravkit attached to it at start-up."""
    game = start_game(args=["--blank-code"])
    game.winpid()
    ravkit = start_ravkit(ravkit_dir)
    window = main_window(ravkit)
    for patch in (POWER_LOAD, FAST_BUILD):
        assert around(probe, game, patch) == framed(bytes([BLANK] * len(patch.on)))
    return game, ravkit, window


@pytest.mark.parametrize("patch, other", [(POWER_LOAD, FAST_BUILD), (FAST_BUILD, POWER_LOAD)],
                         ids=["power-load", "fast-build"])
def test_on_and_off_passes_write_the_exact_bytes_and_nothing_around(attached, probe, patch, other):
    game, _, window = attached
    untouched = around(probe, game, other)
    for _ in range(2):
        assert click_box(probe, window, patch.caption, patch.box_id) == 1
        wait_bytes(probe, game, patch, framed(patch.on))
        assert click_box(probe, window, patch.caption, patch.box_id) == 0
        wait_bytes(probe, game, patch, framed(patch.off))
    assert around(probe, game, other) == untouched, "the other patch's range is not touched"


@pytest.mark.parametrize("first, second", [(FAST_BUILD, POWER_LOAD), (POWER_LOAD, FAST_BUILD)],
                         ids=["fast-build-first", "power-load-first"])
def test_both_patches_together_in_either_order(attached, probe, first, second):
    game, _, window = attached
    # On one after the other: the second click leaves the first patch's bytes as they were.
    assert click_box(probe, window, first.caption, first.box_id) == 1
    wait_bytes(probe, game, first, framed(first.on))
    assert around(probe, game, second) == framed(bytes([BLANK] * len(second.on))), "only the clicked patch"
    assert click_box(probe, window, second.caption, second.box_id) == 1
    for patch in (first, second):
        wait_bytes(probe, game, patch, framed(patch.on))
        assert box_state(probe, window, patch.box_id) == 1
    # And off in the same order: each off pass restores its own range only.
    assert click_box(probe, window, first.caption, first.box_id) == 0
    wait_bytes(probe, game, first, framed(first.off))
    assert around(probe, game, second) == framed(second.on)
    assert click_box(probe, window, second.caption, second.box_id) == 0
    for patch in (first, second):
        wait_bytes(probe, game, patch, framed(patch.off))
        assert box_state(probe, window, patch.box_id) == 0


def test_off_pass_first_into_a_restarted_game_writes_every_off_byte(start_game, start_ravkit, ravkit_dir,
                                                                     main_window, probe):
    first = start_game()
    first.winpid()
    ravkit = start_ravkit(ravkit_dir)
    window = main_window(ravkit)
    for patch in (POWER_LOAD, FAST_BUILD):
        assert click_box(probe, window, patch.caption, patch.box_id) == 1
    wait_bytes(probe, first, FAST_BUILD, framed(FAST_BUILD.on))
    wait_bytes(probe, first, POWER_LOAD, framed(POWER_LOAD.on))

    # The game restarts as a process that never had the on values; the boxes stay checked.
    first.kill()
    # Started again only once the watch has seen it gone; a quicker restart is never noticed.
    assert poll(lambda: next(c for c in probe.controls(window["hwnd"]) if c["id"] == 106)["text"]
                == "红警2共和国之辉未运行", 5, 0.2)
    second = start_game(args=["--blank-code"])
    second.winpid()
    probe.dialog("游戏辅助提示", pid=ravkit.winpid(), timeout_ms=8000)
    probe.answer("游戏辅助提示", "确定", pid=ravkit.winpid())
    assert box_state(probe, window, POWER_LOAD.box_id) == 1 and box_state(probe, window, FAST_BUILD.box_id) == 1
    time.sleep(0.5)
    assert around(probe, second, POWER_LOAD) == framed(bytes([BLANK] * 18)), "nothing written on re-attachment"

    for patch in (POWER_LOAD, FAST_BUILD):
        assert click_box(probe, window, patch.caption, patch.box_id) == 0
        wait_bytes(probe, second, patch, framed(patch.off))


def test_clicking_the_patch_boxes_without_a_game_changes_only_the_boxes(start_ravkit, ravkit_dir, main_window, probe):
    ravkit = start_ravkit(ravkit_dir)
    window = main_window(ravkit)
    for patch, state in ((POWER_LOAD, 1), (FAST_BUILD, 1), (POWER_LOAD, 0)):
        assert click_box(probe, window, patch.caption, patch.box_id) == state
    assert box_state(probe, window, POWER_LOAD.box_id) == 0 and box_state(probe, window, FAST_BUILD.box_id) == 1
    time.sleep(0.5)
    # A tooltip of the box under the pointer may show; a message or any other window may not.
    windows = [w for w in probe("windows", "--pid", ravkit.winpid()) if w["class"] != "tooltips_class32"]
    assert [w["class"] for w in windows] == ["RavkitMainWindow"], f"no message, no other window: {windows}"
    assert ravkit.alive()
