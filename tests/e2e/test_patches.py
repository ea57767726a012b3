"""The two code patches, read back from the stand-in game's memory: an on pass writes the patch, an
off pass gives back exactly the game's own bytes (whatever they were), an off pass where this Ravkit
never patched writes nothing, a quick restart is patched by the recipe (uncheck, check), and a
click without a game changes only the box."""
from __future__ import annotations

import pytest

from harness import box_state, click_box, poll
from harness.messages import caught_up
from harness.game import FAST_BUILD, PATCHES, POWER_LOAD, Patch, patch_bytes
from harness.probe import ProbeError

BLANK = 0xCC  # the rest of both code pages, and both ranges with --blank-code
MARGIN = 4    # bytes read on each side of a range
NOTICE_TITLE = "游戏辅助提示"
STATUS_ID = 106


def around(probe, game, patch: Patch) -> bytes:
    return patch_bytes(probe, game, patch, MARGIN)


def framed(body: bytes) -> bytes:
    return bytes([BLANK] * MARGIN) + body + bytes([BLANK] * MARGIN)


def wait_bytes(probe, game, patch: Patch, expected: bytes) -> None:
    def holds() -> bool:
        try:
            return around(probe, game, patch) == expected
        except ProbeError as error:
            # A game just started has a Windows id before its loader has mapped its image: until
            # then its memory cannot be read at all (seen in the guest on a busy host).
            if any(line.get("error") == "read-failed" for line in error.lines):
                return False
            raise
    got = poll(holds, 5, 0.1)
    assert got, f"{patch.caption}: {around(probe, game, patch).hex(' ')} != {expected.hex(' ')}"


def check(probe, window, patch: Patch, state: int) -> None:
    """Clicks the box to `state`. The click's handler has ended by the time the box's new state can
    be read (the read is answered by Ravkit's thread after it), so the bytes read then are final."""
    assert click_box(probe, window, patch.caption, patch.box_id) == state


def recipe_in_an_unpatched_game(probe, window, game, own=lambda patch: patch.own) -> None:
    """The notice's recipe for both boxes, left checked, in a game this Ravkit has not patched:
    the uncheck writes nothing (the game holds its own code, `own(patch)`), the check patches, and
    the next uncheck gives back exactly the game's own bytes."""
    for patch in PATCHES:
        check(probe, window, patch, 0)
        assert around(probe, game, patch) == framed(own(patch)), "the game keeps its own code"
        check(probe, window, patch, 1)
        wait_bytes(probe, game, patch, framed(patch.on))
        check(probe, window, patch, 0)
        wait_bytes(probe, game, patch, framed(own(patch)))


# How the game's code stands when Ravkit first patches it, and what an off pass then gives back.
GAMES = {
    # the game's own code, which differs from the table's off values in the power-load range
    "own-code": ([], lambda patch: patch.own),
    # a game whose ranges start as the table's off values: the end states of the tables
    "off-values": (["--off-code"], lambda patch: patch.off),
    # int3 bytes: every byte either pass writes shows
    "blank": (["--blank-code"], lambda patch: bytes([BLANK] * len(patch.on))),
}


@pytest.mark.parametrize("kind", GAMES)
@pytest.mark.parametrize("patch, other", [(POWER_LOAD, FAST_BUILD), (FAST_BUILD, POWER_LOAD)],
                         ids=["power-load", "fast-build"])
def test_on_writes_the_patch_and_off_gives_back_exactly_the_games_own_bytes(start_game, start_ravkit, ravkit_dir,
                                                                           main_window, probe, kind, patch, other):
    args, own = GAMES[kind]
    game = start_game(args=args)
    game.winpid()
    wait_bytes(probe, game, patch, framed(own(patch)))
    window = main_window(start_ravkit(ravkit_dir))
    untouched = around(probe, game, other)
    for _ in range(2):
        check(probe, window, patch, 1)
        wait_bytes(probe, game, patch, framed(patch.on))
        check(probe, window, patch, 0)
        wait_bytes(probe, game, patch, framed(own(patch)))
    assert around(probe, game, other) == untouched, "the other patch's range is not touched"


def test_a_range_left_patched_by_an_earlier_run_is_switched_off_to_the_tables_off_values(
        start_game, start_ravkit, ravkit_dir, main_window, probe):
    game = start_game()
    game.winpid()
    # An earlier Ravkit ended with both patches on: the game's own bytes are gone. (Written once the
    # game has placed its code, or the game's start would overwrite them.)
    for patch in PATCHES:
        wait_bytes(probe, game, patch, framed(patch.own))
        assert probe.write_mem(game.winpid(), patch.address, patch.on) == len(patch.on)
    window = main_window(start_ravkit(ravkit_dir))
    for patch in PATCHES:
        check(probe, window, patch, 1)
        wait_bytes(probe, game, patch, framed(patch.on))
        check(probe, window, patch, 0)
        wait_bytes(probe, game, patch, framed(patch.off))


def test_off_writes_nothing_where_the_range_changed_since_the_on_pass(start_game, start_ravkit, ravkit_dir,
                                                                      main_window, probe):
    game = start_game()
    game.winpid()
    window = main_window(start_ravkit(ravkit_dir))
    check(probe, window, POWER_LOAD, 1)
    wait_bytes(probe, game, POWER_LOAD, framed(POWER_LOAD.on))
    # The game (or another program) rewrites a byte of the patched range.
    changed = bytearray(POWER_LOAD.on)
    changed[7] = 0x77
    assert probe.write_mem(game.winpid(), POWER_LOAD.address, bytes(changed)) == len(changed)
    check(probe, window, POWER_LOAD, 0)
    assert around(probe, game, POWER_LOAD) == framed(bytes(changed)), "its bytes are not ours to replace"
    # The next check patches again, and its uncheck gives back the bytes first kept.
    check(probe, window, POWER_LOAD, 1)
    wait_bytes(probe, game, POWER_LOAD, framed(POWER_LOAD.on))
    check(probe, window, POWER_LOAD, 0)
    wait_bytes(probe, game, POWER_LOAD, framed(POWER_LOAD.own))


@pytest.mark.parametrize("first, second", [(FAST_BUILD, POWER_LOAD), (POWER_LOAD, FAST_BUILD)],
                         ids=["fast-build-first", "power-load-first"])
def test_both_patches_together_in_either_order(start_game, start_ravkit, ravkit_dir, main_window, probe,
                                               first, second):
    game = start_game(args=["--blank-code"])
    game.winpid()
    window = main_window(start_ravkit(ravkit_dir))
    blank = {patch: framed(bytes([BLANK] * len(patch.on))) for patch in PATCHES}
    # On one after the other: the second click leaves the first patch's bytes as they were.
    check(probe, window, first, 1)
    wait_bytes(probe, game, first, framed(first.on))
    assert around(probe, game, second) == blank[second], "only the clicked patch"
    check(probe, window, second, 1)
    for patch in (first, second):
        wait_bytes(probe, game, patch, framed(patch.on))
        assert box_state(probe, window, patch.box_id) == 1
    # And off in the same order: each off pass gives back its own range only.
    check(probe, window, first, 0)
    wait_bytes(probe, game, first, blank[first])
    assert around(probe, game, second) == framed(second.on)
    check(probe, window, second, 0)
    for patch in (first, second):
        wait_bytes(probe, game, patch, blank[patch])
        assert box_state(probe, window, patch.box_id) == 0


def test_a_box_checked_before_the_game_came_writes_nothing_when_unchecked(start_game, start_ravkit, ravkit_dir,
                                                                          main_window, probe):
    ravkit = start_ravkit(ravkit_dir)
    window = main_window(ravkit)
    for patch in PATCHES:
        check(probe, window, patch, 1)  # no game: nothing can be written
    game = start_game()
    game.winpid()
    probe.dialog(NOTICE_TITLE, pid=ravkit.winpid(), timeout_ms=15000)
    probe.answer(NOTICE_TITLE, "确定", pid=ravkit.winpid())
    recipe_in_an_unpatched_game(probe, window, game)


def test_after_a_quick_restart_the_first_uncheck_writes_nothing_and_the_next_check_patches(
        start_game, start_ravkit, ravkit_dir, main_window, probe):
    first = start_game()
    first.winpid()
    ravkit = start_ravkit(ravkit_dir)
    window = main_window(ravkit)
    for patch in PATCHES:
        check(probe, window, patch, 1)
        wait_bytes(probe, first, patch, framed(patch.on))

    # The game's launcher restarts it within a watch period; the boxes stay checked. The new game
    # holds other code (int3 bytes) than the first, so that bytes kept from the first game and
    # written into the second would show.
    second = start_game(args=["--blank-code"])
    second.winpid()
    first.kill()
    probe.dialog(NOTICE_TITLE, pid=ravkit.winpid(), timeout_ms=15000)
    blank = lambda patch: bytes([BLANK] * len(patch.on))  # noqa: E731
    assert around(probe, second, POWER_LOAD) == framed(blank(POWER_LOAD)), "nothing written on re-attachment"
    probe.answer(NOTICE_TITLE, "确定", pid=ravkit.winpid())
    assert all(box_state(probe, window, patch.box_id) == 1 for patch in PATCHES)

    recipe_in_an_unpatched_game(probe, window, second, blank)


def test_clicking_the_patch_boxes_without_a_game_changes_only_the_boxes(start_ravkit, ravkit_dir, main_window, probe):
    ravkit = start_ravkit(ravkit_dir)
    window = main_window(ravkit)
    for patch, state in ((POWER_LOAD, 1), (FAST_BUILD, 1), (POWER_LOAD, 0)):
        check(probe, window, patch, state)
    assert box_state(probe, window, POWER_LOAD.box_id) == 0 and box_state(probe, window, FAST_BUILD.box_id) == 1
    # A tooltip of the box under the pointer may show; a message or any other window may not.
    windows = [w for w in probe("windows", "--pid", ravkit.winpid()) if w["class"] != "tooltips_class32"]
    assert [w["class"] for w in windows] == ["RavkitMainWindow"], f"no message, no other window: {windows}"
    assert ravkit.alive()


def test_a_game_whose_ranges_are_not_code_gets_nothing_and_the_box_goes_back(start_game, start_ravkit, ravkit_dir,
                                                                             main_window, probe):
    """A program named Game.exe holding the bytes as data (its pages read-write, not executable):
    a patch writes only into the game's own code, so nothing lands and the box does not stay
    checked (the key's way is the same handler, held by the unit tests)."""
    game = start_game(args=["--code-as-data"])
    game.winpid()
    for patch in PATCHES:
        wait_bytes(probe, game, patch, framed(patch.own))
    ravkit = start_ravkit(ravkit_dir)
    window = main_window(ravkit)
    for patch in PATCHES:
        probe("answer", "--title", "Ravkit", "--class", "RavkitMainWindow", "--pid", window["pid"],
              "--button", patch.caption, "--timeout", 300)
        caught_up(probe, window)  # the click was handled
        assert box_state(probe, window, patch.box_id) == 0, f"{patch.caption} does not stay checked"
        assert around(probe, game, patch) == framed(patch.own), "nothing written"
    assert ravkit.alive()
