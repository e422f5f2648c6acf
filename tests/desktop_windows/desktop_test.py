#!/usr/bin/python3
"""lumetra.exe under Wine on a private X server, driven as a person would drive it.

Starts the Windows desktop program on a still picture (a one-frame YUV4MPEG2 stream that
plays again and again, so every frame it shows is the same), finds its windows by their
exact titles, reads the OBS output window's pixels back from the X server (what OBS
captures) and compares them with the Windows lumetra-cli's grading of the same picture.
Then it clicks a style and a slider, drops a style file and a .cube file onto the main
window, opens and cancels a file dialog, and closes the window. The same program is started
in Russian and at 192 dpi (screenshots of every page go to the output folder), and the
window's own test program (win32_window_tests: scripted cameras, failing ones included) runs
on the same desktop.

Usage: desktop_test.py BUILD_BIN OUTPUT_FOLDER
"""

import json
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parents[2]
BIN = Path(sys.argv[1]).resolve()
OUT = Path(sys.argv[2]).resolve()
LUMETRA = BIN / "lumetra.exe"
CLI = BIN / "lumetra-cli.exe"
DESKTOP = ROOT / "scripts" / "wine-desktop.sh"
MAIN_TITLE = "Lumetra"
OBS_TITLE = "Lumetra — OBS Output"
FRAME = (640, 360)

failures = []


def check(ok, what):
    print(("  ok    " if ok else "  FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def windows_path(path):
    # Wine sees the Linux root as drive Z:.
    return "Z:" + str(path)


class Desktop:
    """The private display and Wine prefix of scripts/wine-desktop.sh."""

    def __init__(self, dpi):
        out = subprocess.run([str(DESKTOP), "start", "--dpi", str(dpi)], check=True, capture_output=True, text=True).stdout
        self.env = dict(os.environ)
        for line in out.splitlines():
            name, _, value = line.removeprefix("export ").partition("=")
            self.env[name] = value.strip("'\"")
        self.env.pop("LC_ALL", None)
        # The session's first program brings Wine's own background programs up: a quiet
        # one goes first, so the window program's start is not timed with them.
        subprocess.run([self.env["WINE"], "cmd", "/c", "exit"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)

    def tool(self, *command, **kwargs):
        return subprocess.run([str(c) for c in command], env=self.env, capture_output=True, **kwargs)

    def start(self, *arguments, language=None):
        env = dict(self.env)
        if language:
            env.update(LC_ALL=language, LANG=language, LANGUAGE="")
        log = open(OUT / "lumetra.log", "ab")
        return subprocess.Popen([self.env["WINE"], str(LUMETRA), *arguments], env=env, stdout=log, stderr=log)

    def find(self, title, seconds=30):
        end = time.time() + seconds
        while time.time() < end:
            found = self.tool("xdotool", "search", "--onlyvisible", "--name", f"^{title}$", text=True).stdout.split()
            if found:
                return found[0]
            time.sleep(0.1)
        return None

    def size(self, window):
        info = self.tool("xwininfo", "-id", window, text=True).stdout
        values = {k.strip(): v.strip() for k, _, v in (line.partition(":") for line in info.splitlines())}
        return int(values["Width"]), int(values["Height"])

    def grab(self, window):
        """The window's pixels as an H x W x 3 array, read back from the X server."""
        width, height = self.size(window)
        raw = self.tool("import", "-window", window, "-depth", "8", "rgb:-").stdout
        return np.frombuffer(raw, np.uint8)[: width * height * 3].reshape(height, width, 3)

    def screenshot(self, window, name):
        self.tool("import", "-window", window, OUT / name)
        print(f"  shot  {OUT / name}")

    def click(self, window, x, y):
        self.tool("xdotool", "mousemove", "--window", window, x, y, "click", "1")
        time.sleep(0.6)

    def key(self, window, *keys):
        # Wine takes keys from the keyboard focus, not from events sent to a window.
        self.tool("xdotool", "windowactivate", "--sync", window)
        self.tool("xdotool", "windowfocus", "--sync", window)
        self.tool("xdotool", "key", *keys)

    def drop(self, window, x, y, path):
        self.tool(XDND_DROP, window, x, y, "file://" + str(path))
        time.sleep(1.5)

    def close(self, window):
        self.tool(XCLOSE, window)


def build_x_helpers():
    """The two small X clients the test drives the windows with."""
    folder = OUT / "x11"
    folder.mkdir(parents=True, exist_ok=True)
    made = []
    for name in ("xdnd_drop", "xclose"):
        subprocess.run(["gcc", "-O1", "-o", folder / name, ROOT / "tests" / "support" / "x11" / f"{name}.c", "-lX11"], check=True)
        made.append(folder / name)
    return made


def cli(*arguments):
    env = dict(os.environ, WINEDEBUG="-all")
    subprocess.run([str(ROOT / "scripts" / "wine-run.sh"), str(CLI), *map(str, arguments)], check=True, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def reference(name, *arguments):
    """lumetra-cli's grading of the still picture, as an H x W x 3 array."""
    out = OUT / f"reference-{name}.rgb"
    cli("live", "--input", windows_path(STILL), "--frames", "1", "--format", "rgb24", *arguments, "-o", windows_path(out))
    return np.frombuffer(out.read_bytes(), np.uint8).reshape(FRAME[1], FRAME[0], 3)


def settle_on(desktop, window, expected, what, seconds=12):
    """Waits until the window shows the expected picture. The frames are dithered afresh
    each time (the dither follows the frame count), so a pixel may differ by up to 2 from
    lumetra-cli's first frame; a picture scaled, moved or graded otherwise differs by far
    more at the test card's sharp edges and colours."""
    end = time.time() + seconds
    worst = 255
    while time.time() < end:
        shown = desktop.grab(window)
        if shown.shape == expected.shape:
            worst = int(np.abs(shown.astype(int) - expected.astype(int)).max())
            if worst <= 2:
                break
        time.sleep(0.3)
    return check(worst <= 2, f"{what}: OBS output is lumetra-cli's grading within the dither (largest difference {worst})")


def nearest_look(desktop, window, expected, what, seconds=12):
    """For a look with film grain, whose noise changes with every frame: waits until the
    window's picture is nearer to the expected grading than to any other one, and within
    the grain's reach of it."""
    end = time.time() + seconds
    distances = {}
    while time.time() < end:
        shown = desktop.grab(window).astype(int)
        distances = {name: float(np.abs(shown - picture.astype(int)).mean()) for name, picture in REFERENCES.items()}
        if min(distances, key=distances.get) == expected and distances[expected] <= 2.5:
            break
        time.sleep(0.3)
    listed = ", ".join(f"{name} {distance:.2f}" for name, distance in sorted(distances.items(), key=lambda item: item[1]))
    return check(bool(distances) and min(distances, key=distances.get) == expected and distances[expected] <= 2.5,
                 f"{what}: OBS output is lumetra-cli's {expected} (mean difference to each: {listed})")


def photo_loaded(desktop, window, seconds=15):
    """The photo window shows the source photo: its left half is no longer black."""
    end = time.time() + seconds
    while time.time() < end:
        shown = desktop.grab(window)
        if shown[:, : shown.shape[1] // 2].mean() > 60:
            return True
        time.sleep(0.5)
    return False


def wait_exit(process, seconds):
    try:
        process.wait(timeout=seconds)
        return True
    except subprocess.TimeoutExpired:
        process.kill()
        return False


# Positions in the main window at 96 dpi (its layout: the sidebar is the right 270 pixels).
TAB = {"frame": 820, "face": 880, "makeup": 942, "styles": 1003}
TAB_Y = 25


def style_button(index):
    return 852 + 123 * (index % 2), 150 + 56 * (index // 2)


def run_main_checks(desktop):
    print("English, 96 dpi: the OBS output, a style, drops, a slider, a dialog, closing")
    started = time.time()
    process = desktop.start("--input", windows_path(STILL), "--style", windows_path(GRAINLESS_208), "--obs-output")
    main = desktop.find(MAIN_TITLE)
    obs = desktop.find(OBS_TITLE)
    check(main is not None and obs is not None, f"both windows found by exact title ({time.time() - started:.1f} s)")
    if main is None or obs is None:
        process.kill()
        return
    check(desktop.size(main) == (1050, 726), f"main window client area 1050 x 726 (is {desktop.size(main)})")
    check(desktop.size(obs) == FRAME, f"OBS output client area is the frame's {FRAME} (is {desktop.size(obs)})")
    # The output window opens over the main one; it is moved aside for the main window's pictures.
    desktop.tool("xdotool", "windowmove", obs, 1180, 600)
    settle_on(desktop, obs, EXACT["208 without grain"], "a style file named on the command line")
    desktop.screenshot(main, "windows-main-frame.png")

    desktop.click(main, TAB["styles"], TAB_Y)
    x, y = style_button(11)
    desktop.click(main, x, y)
    nearest_look(desktop, obs, "211", "Silver Screen clicked on the Styles page")
    desktop.screenshot(main, "windows-main-styles.png")

    desktop.drop(main, 400, 200, GRAINLESS_203)
    settle_on(desktop, obs, EXACT["203 without grain"], "a style file dropped onto the window")

    before = desktop.grab(obs).copy()
    shutil.copy(ROOT / "tests" / "data" / "cube" / "RGB_1_0.5_0.25.cube", OUT / "dropped.cube")
    desktop.drop(main, 400, 200, OUT / "dropped.cube")
    time.sleep(1)
    check(np.abs(desktop.grab(obs).astype(int) - before.astype(int)).max() > 20, "a .cube file dropped onto the window changes the output")

    desktop.click(main, TAB["face"], TAB_Y)
    desktop.screenshot(main, "windows-main-face.png")
    desktop.click(main, TAB["makeup"], TAB_Y)
    desktop.screenshot(main, "windows-main-makeup.png")
    desktop.click(main, TAB["frame"], TAB_Y)

    before = desktop.grab(obs).copy()
    desktop.click(main, 650, 602)  # the Exposure track, near its right end
    time.sleep(1)
    check(np.abs(desktop.grab(obs).astype(int) - before.astype(int)).mean() > 5, "a click on the Exposure slider brightens the output")

    desktop.click(main, TAB["styles"], TAB_Y)
    desktop.click(main, 990, 74)  # Import…
    dialog = desktop.find("Open", seconds=10)
    check(dialog is not None, "Import… opens a file dialog")
    if dialog:
        desktop.key(dialog, "Escape")
        time.sleep(1)
        gone = desktop.find("Open", seconds=1) is None
        check(gone, "Escape cancels it")

    desktop.drop(main, 400, 200, PHOTO)
    photo_window = desktop.find("Lumetra — Photo · portrait.png")
    check(photo_window is not None, "a photo dropped onto the window opens a photo window")
    if photo_window:
        check(photo_loaded(desktop, photo_window), "the photo window shows the photo")
        desktop.screenshot(photo_window, "windows-photo.png")
        desktop.close(photo_window)
        time.sleep(1)

    closed = time.time()
    desktop.close(main)
    ended = wait_exit(process, 10)
    took = time.time() - closed
    check(ended and took <= 2.0, f"closing the main window ends the program in {took:.2f} s")
    check(process.returncode == 0, f"exit code 0 (is {process.returncode})")


def dpi_checks(desktop):
    print("English, 192 dpi: every rectangle scaled")
    process = desktop.start("--input", windows_path(STILL), "--style", "208", "--obs-output")
    main = desktop.find(MAIN_TITLE)
    obs = desktop.find(OBS_TITLE)
    if not check(main is not None and obs is not None, "both windows found"):
        process.kill()
        return
    width, height = desktop.size(main)
    check(width >= 1900 and height >= 1000, f"the main window at 192 dpi is twice as large, up to the screen ({width} x {height})")
    check(desktop.size(obs) == FRAME, f"the OBS output stays the frame's size at 192 dpi (is {desktop.size(obs)})")
    desktop.tool("xdotool", "windowmove", obs, 3000, 1500)
    time.sleep(1)
    for page in ("frame", "face", "makeup", "styles"):
        desktop.click(main, 2 * TAB[page] - (2100 - width), 2 * TAB_Y)
        desktop.screenshot(main, f"windows-192dpi-{page}.png")
    desktop.drop(main, 600, 300, PHOTO)
    photo_window = desktop.find("Lumetra — Photo · portrait.png")
    if check(photo_window is not None, "a photo window opens at 192 dpi"):
        check(photo_loaded(desktop, photo_window), "the photo window shows the photo")
        desktop.screenshot(photo_window, "windows-192dpi-photo.png")
    desktop.close(main)
    check(wait_exit(process, 10), "the program ends when its window closes")


def russian_checks(desktop):
    print("Russian, 96 dpi")
    process = desktop.start("--input", windows_path(STILL), "--style", "208", language="ru_RU.UTF-8")
    main = desktop.find(MAIN_TITLE)
    if not check(main is not None, "the main window opens"):
        process.kill()
        return
    time.sleep(2)
    for page in ("frame", "face", "makeup", "styles"):
        desktop.click(main, TAB[page], TAB_Y)
        desktop.screenshot(main, f"windows-russian-{page}.png")
    desktop.close(main)
    check(wait_exit(process, 10), "the program ends when its window closes")


def option_checks():
    """What lumetra.exe does with its command line before any window opens."""
    print("Start-up options")
    cases = [(["--help"], 0, "usage: lumetra"), (["--version"], 0, "lumetra "),
             (["--bogus"], 1, 'unknown argument "--bogus"'),
             (["--style", "nosuch"], 1, 'no built-in style or style file named "nosuch"'),
             (["--input", windows_path(OUT / "missing.y4m")], 1, "missing.y4m")]
    for arguments, code, text in cases:
        result = subprocess.run([str(ROOT / "scripts" / "wine-run.sh"), str(LUMETRA), *arguments], capture_output=True,
                                text=True, timeout=60)
        said = result.stdout + result.stderr
        check(result.returncode == code and text in said, f"{' '.join(arguments)}: exit {result.returncode}, says {text!r}")


def no_camera_checks(desktop):
    """Started without options on a machine without cameras (Wine lists none): the preview
    stays black with the no-cameras text on it, and nothing stands in for the camera."""
    print("No options, no camera")
    process = desktop.start()
    main = desktop.find(MAIN_TITLE)
    if not check(main is not None, "the main window opens"):
        process.kill()
        return
    time.sleep(4)
    preview = desktop.grab(main)[:400, :760].astype(int)
    lit = int((preview.min(axis=2) > 150).sum())
    check(preview.mean() < 20 and lit > 100, f"the preview is black with a text on it (mean {preview.mean():.1f}, {lit} light pixels)")
    desktop.screenshot(main, "windows-no-camera.png")
    desktop.close(main)
    check(wait_exit(process, 10), "the program ends when its window closes")


def window_tests(desktop, dpi):
    """The main window in a test program of its own, on scripted cameras."""
    print(f"The main window on scripted cameras at {dpi} dpi (win32_window_tests)")
    result = subprocess.run([desktop.env["WINE"], str(BIN / "win32_window_tests.exe")], env=desktop.env,
                            capture_output=True, text=True, timeout=300)
    for line in result.stdout.splitlines():
        if line.startswith(("[       OK", "[  FAILED", "[  PASSED")) or "Failure" in line or "Expected" in line:
            print("    " + line)
    check(result.returncode == 0, f"win32_window_tests passed at {dpi} dpi")


def grainless(style, name):
    """A built-in style file with its film grain turned off, under a new name."""
    document = json.loads((ROOT / "resources" / "styles" / style).read_text(encoding="utf-8"))
    document["params"]["grain"]["amount"] = 0
    path = OUT / name
    path.write_text(json.dumps(document), encoding="utf-8")
    return path


def main():
    global STILL, PHOTO, REFERENCES, EXACT, GRAINLESS_208, GRAINLESS_203, XDND_DROP, XCLOSE
    OUT.mkdir(parents=True, exist_ok=True)
    (OUT / "lumetra.log").unlink(missing_ok=True)
    XDND_DROP, XCLOSE = build_x_helpers()
    PHOTO = OUT / "portrait.png"
    shutil.copy(ROOT / "tests" / "data" / "astronaut.png", PHOTO)
    # A still picture without a face: the grade alone decides its pixels.
    STILL = OUT / "still.y4m"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc2=size={FRAME[0]}x{FRAME[1]}:rate=30",
                    "-frames:v", "1", "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", STILL], check=True)
    # Looks without film grain give the same pixels in every frame: the window's output must
    # equal lumetra-cli's exactly. The built-in looks have grain, which differs per frame.
    GRAINLESS_208 = grainless("208-amber-room.json", "look 208.json")
    GRAINLESS_203 = grainless("203-kino-303.json", "dropped look.json")
    EXACT = {"208 without grain": reference("208-grainless", "--style", windows_path(GRAINLESS_208)),
             "203 without grain": reference("203-grainless", "--style", windows_path(GRAINLESS_203))}
    REFERENCES = {style: reference(style, "--style", style) for style in ("200", "203", "208", "209", "211")}
    option_checks()
    try:
        run_main_checks(Desktop(96))
        window_tests(Desktop(96), 96)
        no_camera_checks(Desktop(96))
        russian_checks(Desktop(96))
        high = Desktop(192)
        dpi_checks(high)
        window_tests(high, 192)
    finally:
        subprocess.run([str(DESKTOP), "stop"])
    if failures:
        print(f"{len(failures)} desktop check(s) failed")
        return 1
    print("every desktop check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
