"""The module installs with pip into a virtual environment on the system's
Python, as the README says, and works there without the build tree."""

import os
import shutil
import subprocess
import sys

from conftest import BUILD, ROOT, run


def test_pip_install_into_a_venv(make_movie, tmp_path):
    movie = make_movie("installed.qmv", depth=12, codec="jp2", frames=3)
    env_dir = tmp_path / "env"
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    run(sys.executable, "-m", "venv", "--system-site-packages", env_dir)
    python = env_dir / "bin" / "python"
    # The configured build tree serves as the CMake build, so the install
    # only copies what is built; nothing is fetched.
    env["QMV_CMAKE_BUILD_DIR"] = str(BUILD)
    # pip builds in the source folder: what an earlier install left there
    # would be installed as well, whatever setup.py says now.
    for leftover in ("build", "qmv.egg-info"):
        shutil.rmtree(ROOT / "python" / leftover, ignore_errors=True)
    done = subprocess.run([str(python), "-m", "pip", "install", "--no-index", "--no-build-isolation",
                           str(ROOT / "python")], capture_output=True, text=True, env=env, timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr
    check = ("import qmv, sys, pathlib\n"
             "m = qmv.open(sys.argv[1])\n"
             "print(qmv.__file__)\n"
             "print(m.shape, int(m[:].sum()))\n"
             "types = [(pathlib.Path(qmv.__file__).parent / n).is_file() for n in ('py.typed', '_qmv.pyi')]\n"
             "print(types)\n")
    out = subprocess.run([str(python), "-c", check, movie], capture_output=True, text=True, cwd=tmp_path, env=env,
                         timeout=60)
    assert out.returncode == 0, out.stderr
    where, figures, types = out.stdout.splitlines()
    assert where.startswith(str(env_dir))
    assert types == "[True, True]"  # the type stub and its marker are installed
    sys.path.insert(0, str(BUILD / "python"))
    import qmv

    m = qmv.open(movie)
    assert figures == f"{m.shape} {int(m[:].sum())}"
