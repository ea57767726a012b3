"""Soak: Ravkit holding both locks with both patches on while the stand-in game is killed and
started again many times at random moments, and between restarts is played as a player does: from
its menu into a match, back to the menu, into the next match (a new record elsewhere), at random
moments. Not part of the default run (the file name does not
match test_*.py); run it with scripts/soak.sh, which names this file to pytest.

Environment (all optional):
  RAVKIT_SOAK_SECONDS   about how long the restarts go on (default 900)
  RAVKIT_SOAK_RESTARTS  how many restarts (default 30)
  RAVKIT_SOAK_SEED      seed of the random moments (default: the clock; printed)

Every game runs with --write-log, so each lock write that lands is logged with its time on that
game's own clock (which starts, within one poll, when its log file appears), and so are the game's
own steps (menu, a match entered) and any write into the record of a match that has ended. Per
match a lock write counts as late when it comes more than TIMER_LATE_MS (500 ms, unstretched: the
most a timer's tick is held back on the hosts this runs on, where the longest gap between two
writes of one lock measured 2082.5 ms in the emulated guest) after it was due, and the longest gap
between two writes of one lock may be at most one period and that:
the first write is due one lock period after the match began (the game is attached before its
first match: the restart notice is answered first); after that every write is due one period
after the one before, and the last one one period before the match ends or the game is killed.
A write while the game sits in its menu (beyond one that was on its way as the match ended) and a
write into an ended match's record are counted apart: both should never happen. The summary goes
to <build>/soak/summary.json and summary.md, the write logs to <build>/soak/logs/.
"""
from __future__ import annotations

import json
import os
import random
import shutil
import statistics
import struct
import time
from pathlib import Path

from harness import box_state, click_box, poll
from harness.game import FAST_BUILD, POWER_LOAD, patch_bytes
from harness.gamelog import read_game_events, read_write_log

PERIOD_MS = 2000
TIMER_LATE_MS = 500                          # allowed lateness beyond a due time, on every host

# A lock tick that read the record pointer just before the match ended may still land.
IN_FLIGHT_MS = 300

MONEY_VALUE, POWER_VALUE = 10000, 8888
MONEY_BOX = ("金钱", 104, "金钱")   # caption, id, dialog title
POWER_BOX = ("电量", 105, "电力")
OK = "确认输入(&O)"
STATUS_ID = 106
NOT_RUNNING = "红警2共和国之辉未运行"
NOTICE_TITLE = "游戏辅助提示"
NOTICE_TEXT = "由于红警2共和国之辉已重启，请重新选择需要的辅助"


def setting(name: str, default: int) -> int:
    value = os.environ.get(name, "").strip()
    return int(value) if value else default


def lock(probe, window, box, value: int) -> float:
    """Checks the box, confirms `value` in its dialog; returns when the dialog was seen closed."""
    assert click_box(probe, window, box[0], box[1]) == 1
    dialog = probe.dialog(box[2], pid=window["pid"], timeout_ms=5000)
    if value != 10000:
        edit = next(c for c in probe.controls(dialog["hwnd"]) if c["class"] == "Edit")
        probe("set-text", edit["hwnd"], value)
    assert probe.answer(box[2], OK, pid=window["pid"])["closed"]
    return time.monotonic()


def status_text(probe, window) -> str:
    return next(c for c in probe.controls(window["hwnd"]) if c["id"] == STATUS_ID)["text"]


def judge(times: list[float], active_ms: float, first_due_ms: float, end_ms: float) -> dict:
    """Late writes of one lock in one game lifetime (all times on that game's clock, ms): each write
    is due one period after the one before (the first `first_due_ms` after `active_ms`), and counts
    as late when it comes more than TIMER_LATE_MS after that; the periods skipped count as missed."""
    late: list[dict] = []
    missed = 0
    due = active_ms + first_due_ms
    for t in times:
        if t > due + TIMER_LATE_MS:
            late.append({"at_ms": round(t, 1), "due_ms": round(due, 1), "late_ms": round(t - due, 1)})
            missed += int((t - due) // PERIOD_MS)
        due = t + PERIOD_MS
    # Up to the kill: the write after the last one was due one period later.
    if end_ms > due + TIMER_LATE_MS:
        late.append({"at_ms": None, "due_ms": round(due, 1), "late_ms": round(end_ms - due, 1), "before_kill": True})
        missed += int((end_ms - due) // PERIOD_MS)
    gaps = [b - a for a, b in zip(times, times[1:])]
    return {"writes": len(times), "first_ms": round(times[0] - active_ms, 1) if times else None,
            "max_gap_ms": round(max(gaps), 1) if gaps else None, "late": late, "missed": missed}


def matches(states: list[tuple[float, str]], end_ms: float) -> list[tuple[float, float]]:
    """The spans of a game's clock (ms) in which a match was played: from entering one to the menu
    or the end; a new match from within one goes on the same span (the record changes at once)."""
    spans: list[tuple[float, float]] = []
    begun = None
    for at, state in states:
        if state in ("enter", "match") and begun is None:
            begun = at
        elif state == "menu" and begun is not None:
            spans.append((begun, at))
            begun = None
    if begun is not None:
        spans.append((begun, end_ms))
    return [(a, min(b, end_ms)) for a, b in spans if a < end_ms]


def judge_game(times: list[float], spans: list[tuple[float, float]], end_ms: float) -> dict:
    """One lock in one game: judged match by match; writes outside every match (beyond one on its
    way as the match ended) are counted as writes in the menu."""
    result = {"writes": len(times), "late": [], "missed": 0, "max_gap_ms": None, "firsts_ms": [],
              "menu_writes": []}
    gaps = []
    for a, b in spans:
        inside = [t for t in times if a <= t < b]
        judged = judge(inside, a, PERIOD_MS, b)
        result["late"] += judged["late"]
        result["missed"] += judged["missed"]
        if judged["first_ms"] is not None:
            result["firsts_ms"].append(judged["first_ms"])
        if judged["max_gap_ms"] is not None:
            gaps.append(judged["max_gap_ms"])
    result["max_gap_ms"] = max(gaps) if gaps else None
    result["menu_writes"] = [round(t, 1) for t in times
                             if t < end_ms and not any(a <= t < b + IN_FLIGHT_MS for a, b in spans)]
    return result


def test_soak(start_game, start_ravkit, ravkit_dir, main_window, probe, wine, build, tmp_path):
    seconds = setting("RAVKIT_SOAK_SECONDS", 900)
    restarts = setting("RAVKIT_SOAK_RESTARTS", 30)
    seed = setting("RAVKIT_SOAK_SEED", int(time.time()))
    rng = random.Random(seed)
    out = build.root / "soak"
    logs = out / "logs"
    shutil.rmtree(logs, ignore_errors=True)
    logs.mkdir(parents=True)
    print(f"\nsoak: {restarts} restarts over about {seconds} s, seed {seed}")

    began = time.monotonic()
    handles: list[dict] = []
    lifetimes: list[dict] = []

    control = logs / "control.txt"

    def start(index: int, args=()) -> tuple[object, Path, float]:
        log = logs / f"game-{index:02d}.log"
        game = start_game(args=["--menu", "--money", "1000", "--power", "200", "--write-log", wine.winpath(log),
                                "--control", wine.winpath(control), *args])
        # The game's clock starts when it creates its log: caught within one poll.
        assert poll(log.exists, 10, 0.01), "the stand-in made no write log"
        return game, log, time.monotonic()

    def step(command: str) -> None:
        """One step of the player, done by the game within its 200 ms poll."""
        control.write_text(command, encoding="ascii")
        assert poll(lambda: not control.exists(), 5, 0.02), f"the game did not take {command!r}"

    def play(until: float, note: str) -> None:
        """The player's path until the moment `until`: a short while in the menu, into the first
        match, then back to the menu and into a new match, each after a random while."""
        in_match, first = False, True
        while True:
            stay = rng.uniform(3, 15) if in_match else rng.uniform(0.5, 4)
            if time.monotonic() + stay >= until:
                break
            time.sleep(stay)
            if in_match:
                step("menu")
            else:
                step("enter" if first else "match")
                first = False
            in_match = not in_match
            sample_handles(ravkit, note)
        time.sleep(max(0.0, until - time.monotonic()))

    def sample_handles(ravkit, note: str) -> None:
        line = probe.one("handles", ravkit.winpid())
        # Wine's GetProcessHandleCount always answers 0; its system handle table is exact.
        count = line["handles"] or line["system_handles"]
        handles.append({"t_s": round(time.monotonic() - began, 1), "handles": count, "note": note})

    game, log, origin = start(0)
    game.winpid()  # only the first game's id is asked for: Wine may hand a dead game's id out again
    ravkit = start_ravkit(ravkit_dir)
    window = main_window(ravkit)
    for patch in (POWER_LOAD, FAST_BUILD):
        assert click_box(probe, window, patch.caption, patch.box_id) == 1
    for patch in (POWER_LOAD, FAST_BUILD):
        assert poll(lambda: patch_bytes(probe, game, patch) == patch.on, 5, 0.1), "patch not on"
    # Switched on in the game's menu, as a player does before a match: nothing is written there.
    lock(probe, window, MONEY_BOX, MONEY_VALUE)
    lock(probe, window, POWER_BOX, POWER_VALUE)
    sample_handles(ravkit, "locks on")

    mean_life = max(seconds / max(restarts, 1) - 3.5, 4.0)  # a restart itself takes about 3.5 s
    for index in range(restarts + 1):
        last = index == restarts
        life = mean_life if last else rng.uniform(0.1, 1.9) * mean_life
        play(time.monotonic() + life, f"game {index}")
        killed = time.monotonic()
        if not last:
            game.kill()
        writes = read_write_log(log)
        events = read_game_events(log)
        killed_ms = (killed - origin) * 1000
        spans = matches(events["states"], killed_ms)
        record = {"game": index, "life_s": round(killed_ms / 1000, 1), "log": log.name, "matches": len(spans),
                  "left_writes": [{"at_ms": t, "field": f, "value": v} for t, f, v in events["left"]]}
        for field, value in (("money", MONEY_VALUE), ("power", POWER_VALUE)):
            times = [t for t, _ in writes[field] if t <= killed_ms]
            record[field] = judge_game(times, spans, killed_ms)
            record[field]["wrong_values"] = sorted({v for _, v in writes[field] if v != value})
        if last:
            lifetimes.append(record)
            break
        assert poll(lambda: status_text(probe, window) == NOT_RUNNING, 8, 0.2), "the watch never saw the game gone"
        seen_gone = time.monotonic()
        time.sleep(rng.uniform(0, 2))  # the new game comes at any point of the watch's period
        game, log, origin = start(index + 1)
        notice = probe.maybe("dialog", "--title", NOTICE_TITLE, "--pid", ravkit.winpid(), "--timeout", 15000)
        noticed = time.monotonic()
        record["restart"] = {
            "gone_seen_s": round(seen_gone - killed, 2),
            "notice_s": round(noticed - origin, 2) if notice else None,
            "notice_text_ok": bool(notice) and notice.get("text") == NOTICE_TEXT,
        }
        if notice:
            probe.answer(NOTICE_TITLE, "确定", pid=ravkit.winpid())
        lifetimes.append(record)
        print(f"  restart {index + 1}/{restarts}: game {index} lived {record['life_s']} s, "
              f"notice after {record['restart']['notice_s']} s, "
              f"writes money {record['money']['writes']} power {record['power']['writes']}, "
              f"late {len(record['money']['late']) + len(record['power']['late'])}")
        sample_handles(ravkit, f"after restart {index + 1}")

    # Still answering at the end?
    alive = ravkit.alive()
    responding = probe.one("responding", window["hwnd"]) if alive else {"responding": False, "ms": None}
    final_status = status_text(probe, window) if alive else None
    sample_handles(ravkit, "end")

    noticed = [r for r in lifetimes if r.get("restart", {}).get("notice_text_ok")]
    late = [{"game": r["game"], "lock": f, **item} for r in lifetimes for f in ("money", "power")
            for item in r[f]["late"]]
    wrong = [{"game": r["game"], "lock": f, "values": r[f]["wrong_values"]} for r in lifetimes
             for f in ("money", "power") if r[f]["wrong_values"]]
    firsts = [first for r in lifetimes for f in ("money", "power") for first in r[f]["firsts_ms"]]
    menu_writes = [{"game": r["game"], "lock": f, "at_ms": t} for r in lifetimes for f in ("money", "power")
                   for t in r[f]["menu_writes"]]
    left_writes = [{"game": r["game"], **w} for r in lifetimes for w in r["left_writes"]]
    gaps = [r[f]["max_gap_ms"] for r in lifetimes for f in ("money", "power") if r[f]["max_gap_ms"] is not None]
    notice_delays = [r["restart"]["notice_s"] for r in lifetimes if r.get("restart", {}).get("notice_s") is not None]
    first_h, last_h = handles[0]["handles"], handles[-1]["handles"]
    summary = {
        "emulated": os.environ.get("RAVKIT_EMULATED") == "1",
        "seed": seed, "restarts": restarts, "planned_seconds": seconds,
        "elapsed_s": round(time.monotonic() - began, 1),
        "restarts_noticed": len(noticed),
        "lock_writes": sum(r[f]["writes"] for r in lifetimes for f in ("money", "power")),
        "late_writes": len(late), "missed_writes": sum(r[f]["missed"] for r in lifetimes for f in ("money", "power")),
        "wrong_values": wrong,
        "matches": sum(r["matches"] for r in lifetimes),
        "writes_in_the_menu": menu_writes, "writes_into_ended_matches": left_writes,
        "first_write_after_a_match_began_ms": {"median": round(statistics.median(firsts), 1) if firsts else None,
                                               "max": max(firsts) if firsts else None},
        "max_gap_ms": max(gaps) if gaps else None,
        "notice_after_start_s": {"median": round(statistics.median(notice_delays), 2) if notice_delays else None,
                                 "max": max(notice_delays) if notice_delays else None},
        "handles": {"first": first_h, "last": last_h, "growth": last_h - first_h,
                    "growth_beyond_one_per_reattachment": last_h - first_h - len(noticed),
                    "samples": handles},
        "ravkit_alive": alive, "responding": responding.get("responding"), "responding_ms": responding.get("ms"),
        "final_status": final_status,
        "late": late, "lifetimes": lifetimes,
    }
    (out / "summary.json").write_text(json.dumps(summary, ensure_ascii=False, indent=2), encoding="utf-8")
    md = [
        f"# Soak summary (seed {seed})", "",
        *([("Ran emulated: inside the qemu guest (software emulation) on a host that cannot run 32-bit code; "
            "times are not comparable with a native run, only ratios within this run."), ""]
          if os.environ.get("RAVKIT_EMULATED") == "1" else []),
        "| figure | value |", "|---|---|",
        f"| restarts / noticed with the right text | {restarts} / {len(noticed)} |",
        f"| elapsed | {summary['elapsed_s']} s |",
        f"| lock writes logged | {summary['lock_writes']} |",
        f"| late writes (> {TIMER_LATE_MS} ms after due) / writes missed | {len(late)} / {summary['missed_writes']} |",
        f"| wrong values | {len(wrong)} |",
        f"| matches played (into a match from the menu) | {summary['matches']} |",
        f"| writes while in the menu / into the record of an ended match | {len(menu_writes)} / {len(left_writes)} |",
        f"| first write after a match began (median / max) | {summary['first_write_after_a_match_began_ms']['median']} / "
        f"{summary['first_write_after_a_match_began_ms']['max']} ms |",
        f"| longest gap between writes of one lock | {summary['max_gap_ms']} ms |",
        f"| notice after the game started (median / max) | {summary['notice_after_start_s']['median']} / "
        f"{summary['notice_after_start_s']['max']} s |",
        f"| Ravkit handles first / last (growth; beyond one per re-attachment) | {first_h} / {last_h} "
        f"({last_h - first_h}; {summary['handles']['growth_beyond_one_per_reattachment']}) |",
        f"| Ravkit alive / responding at the end | {alive} / {summary['responding']} ({summary['responding_ms']} ms) |",
        "",
    ]
    (out / "summary.md").write_text("\n".join(md), encoding="utf-8")
    print("\n".join(md))
    print(f"summary: {out / 'summary.json'}")

    assert len(noticed) == restarts, "every restart re-attached with its notice"
    assert not late, f"late or missed lock writes: {late}"
    assert summary["max_gap_ms"] is not None and summary["max_gap_ms"] <= PERIOD_MS + TIMER_LATE_MS, \
        f"a gap between two writes of one lock longer than {PERIOD_MS} + {TIMER_LATE_MS} ms: {summary['max_gap_ms']} ms"
    assert not wrong, f"wrong values written: {wrong}"
    assert not menu_writes, f"writes while the game sat in its menu: {menu_writes}"
    assert not left_writes, f"writes into the record of an ended match: {left_writes}"
    assert alive and responding.get("responding"), "Ravkit still answers at the end"
