"""Builds and installs the Python module qmv:

    /usr/bin/python3 -m venv --system-site-packages ~/qmv-env
    ~/qmv-env/bin/pip install --no-build-isolation ./python

The compiled part is built by the project's own CMake build (target
qmv_python) in a build folder of its own, or in the configured build tree
named by QMV_CMAKE_BUILD_DIR (for instance build/native), and copied into
the package. Needs what tools/setup.sh installs: CMake, a C++ compiler,
OpenJPEG, libpng, pybind11 and NumPy from Debian; nothing else is fetched.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
VERSION = re.search(r"project\(qmvview VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(os.environ.get("QMV_CMAKE_BUILD_DIR") or
                             pathlib.Path(self.build_temp).resolve() / "cmake")
        if not (build / "CMakeCache.txt").exists():
            generator = ["-G", "Ninja"] if shutil.which("ninja") else []
            subprocess.check_call(["cmake", "-S", str(ROOT), "-B", str(build), *generator,
                                   "-DCMAKE_BUILD_TYPE=Release", "-DQMV_PYTHON=ON", "-DQMV_BENCH=OFF",
                                   f"-DPython3_EXECUTABLE={sys.executable}"])
        subprocess.check_call(["cmake", "--build", str(build), "--target", "qmv_python",
                               "-j", str(os.cpu_count() or 1)])
        built = build / "python" / "qmv" / os.path.basename(self.get_ext_filename(ext.name))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    name="qmv",
    version=VERSION,
    description="QMV movies as NumPy arrays, read by the QMV viewer's own code; campaign traces on Dask",
    packages=["qmv"],
    package_dir={"qmv": "qmv"},
    package_data={"qmv": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("qmv._qmv", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.9",
    install_requires=["numpy"],
    extras_require={"dask": ["dask", "distributed", "pandas"]},
    zip_safe=False,
)
