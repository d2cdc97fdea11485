#!/usr/bin/python3
"""The Debian package as a user gets it: built by CPack, unpacked, started from its menu entry.

    package_test.py BUILD_DIR

Builds the .deb from the build in BUILD_DIR, unpacks it into a temporary root and starts the
command of its desktop entry there, with that root's usr/bin first on PATH, as a user who may
not write to usr/bin (nobody when run as root). Folivex must show its main window, keep its
settings and PDFs in the user's application-data folder, and end with 0 when its window is
closed. Runs on the X display in DISPLAY with a window manager (tests/tools/with_x11_display.sh).
"""

import csv
import glob
import os
import pwd
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ in the checkout
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2e_session import Failure, run, wait_for, windows_named  # noqa: E402

APP_DATA = os.path.join(".local", "share", "Folivex")  # Qt's AppDataLocation under HOME


def build_package(build_dir, work):
    started = time.monotonic()
    run("cpack", "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B",
        os.path.join(work, "cpack"))
    package = glob.glob(os.path.join(work, "cpack", "*.deb"))[0]
    print(f"figures: cpack took {time.monotonic() - started:.1f} s for "
          f"{os.path.basename(package)} of {os.path.getsize(package) / 1e6:.1f} MB")
    print(run("dpkg-deb", "--field", package, "Package", "Version", "Depends"), end="")
    return package


def desktop_entry(root):
    """The desktop entry's keys, checked by desktop-file-validate, with its icon in place."""
    path = os.path.join(root, "usr", "share", "applications", "folivex.desktop")
    if not os.path.isfile(path):
        raise Failure("the package has no usr/share/applications/folivex.desktop")
    print(run("desktop-file-validate", path), end="")  # fails on errors, tells hints
    with open(path, encoding="utf-8") as f:
        entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    icon = os.path.join(root, "usr", "share", "icons", "hicolor", "scalable", "apps",
                        entry["Icon"] + ".svg")
    if not os.path.isfile(icon):
        raise Failure(f"the icon {entry['Icon']} is not in the package's hicolor theme")
    return entry


def as_user(work, program_dir):
    """The command prefix and environment of a user who cannot write to program_dir."""
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "runtime")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    env = {key: value for key, value in os.environ.items() if not key.startswith("XDG_")}
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, PATH=f"{program_dir}:{os.environ['PATH']}")
    # The user may not reach the sanitizer's suppressions in the checkout: take a copy along.
    match = re.search(r"suppressions=([^:]+)", env.get("LSAN_OPTIONS", ""))
    if match:
        copy = shutil.copy(match.group(1), work)
        env["LSAN_OPTIONS"] = env["LSAN_OPTIONS"].replace(match.group(1), copy)
    if os.geteuid() != 0:
        os.chmod(program_dir, 0o555)  # binds for everyone but root
        return [], env, home
    # Root may write anywhere, so the program runs as nobody, as an installed one would run
    # as an ordinary user.
    nobody = pwd.getpwnam("nobody")
    for folder in (home, runtime):
        os.chown(folder, nobody.pw_uid, nobody.pw_gid)
    os.chmod(work, 0o755)
    return ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
            "--clear-groups"], env, home


def start_from_menu(entry, prefix, env, home, log_path):
    """Runs the entry's Exec line as a menu would: field codes dropped, from HOME."""
    command = [word for word in shlex.split(entry["Exec"]) if not word.startswith("%")]
    with open(log_path, "wb") as log:
        return subprocess.Popen(prefix + command, env=env, cwd=home, stdout=log, stderr=log)


def check(build_dir, work):
    root = os.path.join(work, "root")
    run("dpkg-deb", "--extract", build_package(build_dir, work), root)
    entry = desktop_entry(root)
    program_dir = os.path.join(root, "usr", "bin")
    prefix, env, home = as_user(work, program_dir)
    log_path = os.path.join(work, "folivex.log")
    started = time.monotonic()
    process = start_from_menu(entry, prefix, env, home, log_path)
    try:
        def main_window():
            if process.poll() is not None:
                raise Failure(f"folivex ended with {process.returncode} at start-up")
            found = windows_named("^Folivex$")
            return found[0] if found else None

        window = wait_for("the main window", main_window, timeout=60)
        print(f"figures: {time.monotonic() - started:.2f} s from the start to the main window")
        image_libraries_not_loaded(process.pid)
        # Tab takes the focus from the output folder's field, which saves the settings.
        run("xdotool", "windowactivate", "--sync", window, "key", "Tab")
        data = os.path.join(home, APP_DATA)
        config = os.path.join(data, "config.csv")
        wait_for(f"{config} to be written", lambda: os.path.isfile(config))
        run("wmctrl", "-F", "-c", "Folivex")
        try:
            code = process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            raise Failure("folivex did not end after its window was closed")
        if code != 0:
            raise Failure(f"folivex ended with exit code {code}")
    except BaseException:
        if process.poll() is None:
            process.kill()
            process.wait()
        with open(log_path, encoding="utf-8", errors="replace") as log:
            print(f"--- folivex's output:\n{log.read()}", file=sys.stderr)
        raise
    if not os.path.isdir(os.path.join(data, "pdfOutput")):
        raise Failure(f"no pdfOutput in {data}")
    with open(config, encoding="utf-8", newline="") as f:
        save_dir = next(csv.reader(f))[0]
    if save_dir != os.path.join(data, "pdfOutput"):
        raise Failure(f"the saved output folder is {save_dir}, not the one in {data}")
    beside = sorted(os.listdir(program_dir))
    # The program and its recognition worker, and nothing the run wrote.
    if beside != ["folivex", "folivex-ocr"]:
        raise Failure(f"usr/bin holds {beside} after the run instead of the two programs alone")
    cover_from_the_installed_module(root, prefix, env, home, work)


def image_libraries_not_loaded(pid):
    """The started program has loaded neither the image module nor libvips."""
    with open(f"/proc/{pid}/maps", encoding="utf-8", errors="replace") as f:
        loaded = {line.split()[-1] for line in f if "/" in line}
    found = sorted(path for path in loaded
                   if re.search(r"/(folivex_images|libvips)[^/]*$", path))
    if found:
        raise Failure(f"folivex loaded {found} at start, before any image work")


def cover_from_the_installed_module(root, prefix, env, home, work):
    """The image module is installed where the program looks for it: a PDF with a cover, made
    by the installed program, scales the cover through it."""
    modules = os.path.join(root, "usr", "lib", "folivex")
    if sorted(os.listdir(modules)) != ["folivex_images.so"]:
        raise Failure(f"usr/lib/folivex holds {sorted(os.listdir(modules))}, not the image module")
    pages = os.path.join(work, "pages")
    os.makedirs(pages)
    Image.new("RGB", (60, 80), (255, 255, 255)).save(os.path.join(pages, "cap_0001.png"))
    Image.new("RGB", (30, 20), (200, 10, 10)).save(os.path.join(pages, "cover.jpg"))
    os.chmod(pages, 0o755)
    pdf = os.path.join(home, "book.pdf")
    made = subprocess.run(prefix + [os.path.join(root, "usr", "bin", "folivex"), "--make-pdf",
                                    pages, "--cover", os.path.join(pages, "cover.jpg"),
                                    "--output", pdf],
                          env=env, cwd=home, capture_output=True, text=True)
    if made.returncode != 0:
        raise Failure(f"folivex --make-pdf with a cover ended with {made.returncode}: "
                      f"{made.stderr}")
    if "Pages:           2" not in run("pdfinfo", pdf):
        raise Failure(f"{pdf} does not hold the cover and the page")


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} BUILD_DIR")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))  # run the clean-ups on a time-out
    work = tempfile.mkdtemp(prefix="folivex-package.")
    try:
        check(os.path.abspath(sys.argv[1]), work)
    except Failure as failure:
        print(f"FAILED: {failure}\n(files kept in {work})", file=sys.stderr)
        sys.exit(1)
    for folder, _, _ in os.walk(work):
        os.chmod(folder, 0o755)  # gives back the write permission taken from usr/bin
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
