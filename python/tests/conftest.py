"""Fixtures of the qmv tests: the native build's tools and movies written by
the test writer (qmvwrite) at test time.

The tests import qmv from the build tree, <build>/python (the build is
build/native of this checkout, or QMV_BUILD_DIR), so nothing needs to be
installed."""

import os
import pathlib
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("QMV_BUILD_DIR", ROOT / "build" / "native")).resolve()
if str(BUILD / "python") not in sys.path:
    sys.path.insert(0, str(BUILD / "python"))


def tool(name):
    path = BUILD / name
    if not path.exists():
        pytest.fail(f"{path} is missing: build it (cmake --build {BUILD} --target {name})")
    return str(path)


def run(*args, check=True):
    """Runs a command; returns (status, stdout, stderr) as texts."""
    done = subprocess.run([str(a) for a in args], capture_output=True, text=True, timeout=120)
    if check and done.returncode != 0:
        raise AssertionError(f"{args} failed ({done.returncode}): {done.stderr}")
    return done.returncode, done.stdout, done.stderr


@pytest.fixture(scope="session")
def make_movie(tmp_path_factory):
    """make_movie(name, **options) writes a movie with qmvwrite once per
    session and returns its path; options are qmvwrite's (size="32x24",
    depth=12, codec="raw", colour=0, frames=5, shot=40123, seed=1)."""
    folder = tmp_path_factory.mktemp("movies")
    made = {}

    def make(name, **options):
        if name not in made:
            path = folder / name
            args = [tool("qmvwrite"), path]
            for key, value in options.items():
                args += ["--" + key.replace("_", "-"), value]
            run(*args)
            made[name] = str(path)
        return made[name]

    return make
