"""Fixtures of the Updater's scenarios: the build's publisher key, a program folder, a second HTTP server."""
from __future__ import annotations

from pathlib import Path

import pytest

from http_server import HttpServer
from harness.updater import ProgramFolder, make_program_folder


@pytest.fixture(scope="module")
def private_key(build) -> Path:
    """The throwaway private key beside the public key this build was configured with."""
    public = build.setting("RAVKIT_UPDATE_PUBKEY")
    if not public:
        raise RuntimeError(f"{build.root} was built without RAVKIT_UPDATE_PUBKEY (use scripts/build.sh test-windows)")
    private = Path(public).parent / "private.pem"
    if not private.is_file():
        raise RuntimeError(f"{private} is missing: the tests sign archives with the build's throwaway key")
    return private


@pytest.fixture
def program(build, tmp_path) -> ProgramFolder:
    return make_program_folder(build, tmp_path / "游戏")


@pytest.fixture
def http():
    with HttpServer() as server:
        yield server
