#!/usr/bin/env python3
"""Passes every C++ source that a Windows build compiles through mingw-w64's compiler with
-fsyntax-only, against this machine's (Linux) headers of Qt, GLib and libvips, qpdf and
GoogleTest, so that code that only compiles on Linux (POSIX headers and functions, /proc paths,
std::filesystem::path taken as char text) does not reach a Windows build unnoticed.

    check_windows_syntax.py SOURCE_DIR [COMPILE_COMMANDS_JSON]

Sources: every .cpp under src/ and tests/, found anew at each run, except x11/ folders (the X11
backend and its tests), the POSIX halves of platform pairs (*_posix.cpp), tests/store/fuzz (the
libFuzzer target of a Linux clang build), the full-disk test (POSIX only, as CMake builds it) and the tests that drive X11 (they include an
X11 or xcb header, directly or through one of the project's headers), which a Windows build
has no use for; they are listed.
Definitions: those the build gives the file (from compile_commands.json of a Linux build), else
the project's common ones, plus the Windows build's own; _WIN32 comes from the compiler.
Headers: only the folders of the third-party libraries are on the include path, never
/usr/include itself, so the mingw-w64 C library is the one found and a POSIX header is not.
GLib's configuration header is the Linux one switched to Windows. Exits 77 without the compiler.
"""
import concurrent.futures
import json
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

COMPILER = "x86_64-w64-mingw32-g++-posix"
EXCLUDED_FOLDERS = ("x11",)
# The fuzzer is a Linux clang build; the full-disk test stands a POSIX file-size limit in for a
# full disk, and CMake builds it only where there is one.
EXCLUDED_PATHS = ("tests/store/fuzz/", "tests/pdf/pdf_write_failure_test.cpp")
# The POSIX halves of the files CMake picks by platform; their Windows halves end in _win32.
EXCLUDED_ENDINGS = ("_posix.cpp",)
COMMON_DEFINES = ["-DQT_NO_KEYWORDS", "-DPOINTERHOLDER_TRANSITION=4"]
WINDOWS_DEFINES = ["-DNOMINMAX", "-DUNICODE", "-D_UNICODE", "-DWIN32_LEAN_AND_MEAN"]
# Libraries whose headers sit directly in /usr/include, reached through links of their own.
LINKED_HEADER_FOLDERS = ("vips", "qpdf", "gtest", "gmock", "libdeflate.h", "tesseract", "leptonica")
QT_MODULES = ("Qt6Core", "Qt6Gui", "Qt6Widgets", "Qt6Test")
LINUX_ONLY_TEXT = ('"/proc/',)
X11_HEADERS = ("<xcb/", "<X11/")
PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

GLIB_CONFIG = """\
#include_next <glibconfig.h>
#undef G_OS_UNIX
#define G_OS_WIN32
#define G_PLATFORM_WIN32
"""


def sources(root):
    found = []
    for top in ("src", "tests"):
        for path in sorted((root / top).rglob("*.cpp")):
            relative = path.relative_to(root).as_posix()
            if any(part in EXCLUDED_FOLDERS for part in path.relative_to(root).parts[:-1]):
                continue
            if relative.startswith(EXCLUDED_PATHS) or relative.endswith(EXCLUDED_ENDINGS):
                continue
            found.append(relative)
    return found


def uses_x11(root, relative, seen):
    """Whether the file, or a header of the project that it includes, includes an X11 header."""
    path = root / relative
    if relative in seen or not path.is_file():
        return False
    seen.add(relative)
    for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
        if line.lstrip().startswith("#") and "include" in line and any(
                header in line for header in X11_HEADERS):
            return True
        included = PROJECT_INCLUDE.match(line)
        if included and any(uses_x11(root, f"{folder}/{included.group(1)}", seen)
                            for folder in ("src", "tests")):
            return True
    return False


def include_folders(package_names):
    output = subprocess.run(["pkg-config", "--cflags-only-I", *package_names], check=True,
                            capture_output=True, text=True).stdout.split()
    # Qt's linux-g++ mkspec and the multiarch folder of glibc would bring Linux headers back.
    return [flag[2:] for flag in output
            if "mkspecs" not in flag and flag[2:] not in ("/usr/include", "/usr/include/x86_64-linux-gnu")]


def defines_by_file(compile_commands, root):
    if not compile_commands or not compile_commands.is_file():
        return {}
    defines = {}
    for entry in json.loads(compile_commands.read_text()):
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        file = pathlib.Path(entry["directory"], entry["file"]).resolve()
        try:
            relative = file.relative_to(root).as_posix()
        except ValueError:
            continue
        defines[relative] = [argument for argument in arguments if argument.startswith("-D")]
    return defines


def check(root, source, flags, defines):
    text = (root / source).read_text(encoding="utf-8", errors="replace")
    problems = [f"{source}: names the Linux-only path {marker[1:]}" for marker in LINUX_ONLY_TEXT
                if marker in text]
    command = [COMPILER, "-fsyntax-only", "-std=c++20", *defines.get(source, COMMON_DEFINES),
               *WINDOWS_DEFINES, *flags, source]
    result = subprocess.run(command, cwd=root, capture_output=True, text=True)
    if result.returncode != 0:
        errors = [line for line in result.stderr.splitlines() if "error" in line]
        problems.append(f"{source} does not compile for Windows:\n" +
                        "\n".join(errors[:10] or result.stderr.splitlines()[:10]))
    return problems


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    if shutil.which(COMPILER) is None:
        print(f"{COMPILER} is not installed (scripts/install-deps installs it)")
        return 77
    root = pathlib.Path(sys.argv[1]).resolve()
    compile_commands = pathlib.Path(sys.argv[2]) if len(sys.argv) == 3 else None
    with tempfile.TemporaryDirectory(prefix="folivex-windows-headers.") as shim:
        shim_folder = pathlib.Path(shim)
        (shim_folder / "glibconfig.h").write_text(GLIB_CONFIG)
        for name in LINKED_HEADER_FOLDERS:
            (shim_folder / name).symlink_to(pathlib.Path("/usr/include", name))
        qt = include_folders(QT_MODULES)
        glib = include_folders(["glib-2.0"])
        flags = [f"-I{root / 'src'}", f"-I{root / 'tests'}"]
        for folder in [*qt, str(shim_folder), *glib]:
            flags += ["-isystem", folder]
        defines = defines_by_file(compile_commands, root)
        files = sources(root)
        x11_tests = [source for source in files
                     if source.startswith("tests/") and uses_x11(root, source, set())]
        files = [source for source in files if source not in x11_tests]
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
            results = list(pool.map(lambda source: check(root, source, flags, defines), files))
    failed = [problems for problems in results if problems]
    if x11_tests:
        print("Left out as X11 tests: " + ", ".join(x11_tests), end="\n\n")
    for problems in failed:
        print("\n".join(problems), end="\n\n")
    print(f"{len(files) - len(failed)} of {len(files)} sources compile for Windows")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
