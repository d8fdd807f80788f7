#!/usr/bin/env python3
"""Tembrola beside the tools the README's figures compare it with, as whole processes in interleaved rounds.

    python3 bench/peers.py                       # every comparison, 7 rounds each
    python3 bench/peers.py --rounds 15 --only version,job10k
    python3 bench/peers.py --build build/bench --work /tmp/tembrola-peers --list

It builds the optimised benchmark tree (build/bench) unless --build names one, installs the peers that
are missing (Debian packages: beets, jdupes, flac, lame), makes every input once in the work folder (a
project of 10,000 songs and one of 1,000,000, a beets library of the same 10,000 songs, the duplicate
finders' folder, a minute of music), then runs each comparison for the given number of rounds. In each
round every side runs once, their order turning from round to round, each started through peak_launcher
(its own lifetime, CPU time and peak memory) after the files written before it are on the disk. It
prints, for each side, the median time with the fastest and slowest run, the median CPU time and the
largest peak; for the pair, the median of the rounds' ratios (ours over the peer's) with their range and
in how many rounds ours was faster; and the load average before and after. The README's Figures quote
this output.

Comparisons (--only takes their names):
  version      tembrola --version             against /bin/true
  job10k       tembrola -g -c, 1,000 of 10,000 songs, without a display
                                              against beet random -n 1000 on a beets library of the same songs
  duplicates   Find Duplicate Songs over 10,000 files, one in ten a copy (bench_worker)
                                              against jdupes -q
  flac-encode  FLAC at level 8 of 60 s of music, the file synced  against flac -8, its file then synced
  flac-decode  FLAC to WAV, the file synced     against flac -d, its file then synced
  mp3          MP3 at -V2, the file synced      against lame -V2, its file then synced
  job1m        tembrola -g -c on 1,000,000 songs (the job saves and syncs its project)
                                              against dd bs=4M conv=fsync of the same project file
  job1m-pause  the same, every command started after a pause of 3 s
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ORDER = ["version", "job10k", "duplicates", "flac-encode", "flac-decode", "mp3", "job1m", "job1m-pause"]
PEER_PACKAGES = {"beet": "beets", "jdupes": "jdupes", "flac": "flac", "lame": "lame"}


def say(text):
    print(text, flush=True)


def load():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def packages_ensure():
    missing = sorted({pkg for tool, pkg in PEER_PACKAGES.items() if shutil.which(tool) is None})
    if not missing:
        return
    say("peers: installing " + " ".join(missing))
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "-o", "DPkg::Lock::Timeout=600", "update", "-qq"], check=True)
    subprocess.run(sudo + ["apt-get", "-o", "DPkg::Lock::Timeout=600", "install", "-y", "-qq",
                           "--no-install-recommends"] + missing, check=True,
                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def build_ensure(build):
    if build:
        return os.path.abspath(build)
    build = os.path.join(ROOT, "build", "bench")
    subprocess.run(["bash", os.path.join(ROOT, "tools", "setup.sh")], check=True)
    launcher = []
    if shutil.which("ccache"):
        launcher = ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache", "-DCMAKE_C_COMPILER_LAUNCHER=ccache"]
    subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DTEMBROLA_BENCH=ON"] + launcher, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "tembrola", "bench_worker", "process_bench",
                    "peak_launcher"], check=True)
    return build


class Tools:
    def __init__(self, build):
        self.tembrola = os.path.join(build, "app", "tembrola")
        self.worker = os.path.join(build, "bench", "app", "bench_worker")
        self.process_bench = os.path.join(build, "bench", "app", "process_bench")
        self.launcher = os.path.join(build, "bench", "app", "peak_launcher")
        for path in (self.tembrola, self.worker, self.process_bench, self.launcher):
            if not os.access(path, os.X_OK):
                sys.exit(f"peers: {path} is missing; build the benchmark tree first")


def home_env(home):
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_") and k not in ("DISPLAY", "HOME")}
    env.update(HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share",
               XDG_CACHE_HOME=home + "/.cache")
    return env


def checked(args, env=None, cwd=None):
    done = subprocess.run(args, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.exit(f"peers: {' '.join(args)} ended with {done.returncode}: {done.stderr.decode(errors='replace')}")


def measured(tools, args, env):
    """One run through peak_launcher: (seconds, cpu seconds, peak KB, exit code, standard error)."""
    read, write = os.pipe()
    err_path = os.path.join("/tmp", f"peers-stderr-{os.getpid()}")
    actions = [(os.POSIX_SPAWN_DUP2, write, 3), (os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, err_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)]
    pid = os.posix_spawn(tools.launcher, [tools.launcher] + args, env, file_actions=actions)
    os.close(write)
    report = b""
    while chunk := os.read(read, 256):
        report += chunk
    os.close(read)
    _, status = os.waitpid(pid, 0)
    with open(err_path, errors="replace") as f:
        err = f.read()
    os.remove(err_path)
    if os.waitstatus_to_exitcode(status) != 0 or not report:
        sys.exit(f"peers: the launcher failed for {' '.join(args)}")
    seconds, child_status, peak_kb, cpu = report.decode().split()
    return float(seconds), float(cpu), int(peak_kb), os.waitstatus_to_exitcode(int(child_status)), err


# ---- the inputs ----

def project_make(tools, work, name, songs):
    """A project of that many songs with the player /bin/true, made and allowed in its own home."""
    place = os.path.join(work, name)
    project = os.path.join(place, "library.qvp")
    home = os.path.join(place, "home")
    if os.path.exists(project + ".made"):
        return project, home
    shutil.rmtree(place, ignore_errors=True)
    for sub in ("", "/.config", "/.local/share", "/.cache"):
        os.makedirs(home + sub, mode=0o700, exist_ok=True)
    say(f"peers: making the project of {songs:,} songs")
    checked([tools.process_bench, "--write-project", str(songs), project], env=home_env(home))
    checked([tools.process_bench, "--make-project", project], env=home_env(home))
    checked([tools.process_bench, "--allow-player", project], env=home_env(home))
    # One job first, not measured: the rounds then run on the project as the job before saved it.
    checked([tools.tembrola, "-g", "-c", project], env=home_env(home))
    shutil.copyfile(project, project + ".made")
    return project, home


def song_rows(count):
    """The songs of the benchmarks' projects (bench/app/song_rows_bench_support.h): path, artist, album,
    year, track, title."""
    for i in range(count):
        artist = "Artist %04d" % (i // 200)
        album = "Album %03d" % ((i // 12) % 1000)
        year = 1960 + i % 60
        track = i % 12 + 1
        title = "Song title %07d" % i
        path = "/home/user/Music/%s/%s (%d)/%02d - %s.mp3" % (artist, album, year, track, title)
        yield path, artist, album, year, track, title


BEETS_MAKER = r"""
import sys
sys.path.append("/usr/share/beets")  # where Debian's package keeps the module
from beets.library import Library, Item
db, music, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
sys.path.insert(0, sys.argv[4])
from peers import song_rows
lib = Library(db, music)
with lib.transaction():
    for path, artist, album, year, track, title in song_rows(count):
        Item(path=path.encode(), artist=artist, album=album, year=year, track=track, title=title).add(lib)
"""


def beets_make(work, count):
    place = os.path.join(work, "beets")
    config = os.path.join(place, "config.yaml")
    db = os.path.join(place, "library.db")
    if os.path.exists(db + ".made"):
        return place
    shutil.rmtree(place, ignore_errors=True)
    os.makedirs(os.path.join(place, "music"))
    with open(config, "w") as f:
        f.write(f"library: {db}\ndirectory: {place}/music\nplugins: random\n")
    say(f"peers: making the beets library of {count:,} songs (beets' own library API)")
    # beets is a module of the system's Python (the one its "beet" command runs with).
    checked(["/usr/bin/python3", "-c", BEETS_MAKER, db, place + "/music", str(count), os.path.dirname(__file__)])
    open(db + ".made", "w").close()
    return place


def duplicates_make(tools, work):
    place = os.path.join(work, "duplicates")
    if os.path.exists(place + ".made"):
        return place
    shutil.rmtree(place, ignore_errors=True)
    os.makedirs(place)
    say("peers: making the folder of 10,000 files")
    checked([tools.worker, "make-duplicates", place, "10000"])
    open(place + ".made", "w").close()
    return place


def music_make(tools, work):
    place = os.path.join(work, "music")
    wav = os.path.join(place, "music.wav")
    if not os.path.exists(wav + ".made"):
        shutil.rmtree(place, ignore_errors=True)
        os.makedirs(place)
        checked([tools.worker, "make-music", wav, "60"])
        checked(["flac", "-5", "-s", "-f", "-o", os.path.join(place, "music.flac"), wav])
        open(wav + ".made", "w").close()
    return place


# ---- the rounds ----

class Side:
    def __init__(self, name, args, env=None, before=None, code=0):
        self.name, self.args, self.env, self.before, self.code = name, args, env, before, code
        self.seconds, self.cpu, self.peak = [], [], 0


def rounds(tools, title, sides, count, pause=0.0):
    """Runs every side once a round, the order turning; the first side is ours, the second the peer."""
    load_before = load()
    for r in range(count):
        for step in range(len(sides)):
            side = sides[(step + r) % len(sides)]
            if side.before:
                side.before()
            os.sync()
            if pause:
                time.sleep(pause)
            seconds, cpu, peak, code, err = measured(tools, side.args, side.env or os.environ)
            if code != side.code:
                sys.exit(f"peers: {side.name} ended with {code}, not {side.code}: {err.strip()}")
            side.seconds.append(seconds)
            side.cpu.append(cpu)
            side.peak = max(side.peak, peak)
    report(title, sides, load_before, load())


def ms(value):
    return f"{value * 1000:,.1f} ms" if value < 0.1 else f"{value * 1000:,.0f} ms"


def report(title, sides, load_before, load_after):
    ours, peer = sides[0], sides[1]
    ratios = [a / b for a, b in zip(ours.seconds, peer.seconds) if b > 0]
    ahead = sum(1 for a, b in zip(ours.seconds, peer.seconds) if a < b)
    say(f"\n{title}")
    for side in sides:
        say(f"  {side.name:<28} {ms(statistics.median(side.seconds)):>10} "
            f"({ms(min(side.seconds))}-{ms(max(side.seconds))}), CPU {ms(statistics.median(side.cpu))}, "
            f"peak {side.peak / 1024:,.1f} MB")
    say(f"  ratio {statistics.median(ratios):.3f}x (median of {len(ratios)} rounds' ratios, "
        f"{min(ratios):.3f}-{max(ratios):.3f}); ours faster in {ahead} of {len(ratios)}; "
        f"ratio of medians {statistics.median(ours.seconds) / statistics.median(peer.seconds):.3f}x; "
        f"CPU {statistics.median(ours.cpu) / max(statistics.median(peer.cpu), 1e-9):.2f}x")
    say(f"  load {load_before:.1f} before, {load_after:.1f} after; {os.cpu_count()} cores")


def removing(path):
    def before():
        if os.path.exists(path):
            os.remove(path)
    return before


def run(name, tools, work, count):
    if name == "version":
        rounds(tools, "tembrola --version against /bin/true",
               [Side("tembrola --version", [tools.tembrola, "--version"], home_env(work + "/version-home")),
                Side("/bin/true", ["/bin/true"])], count)
    elif name == "job10k":
        project, home = project_make(tools, work, "job10k", 10000)
        beets = beets_make(work, 10000)
        rounds(tools, "playlist job -g -c, 1,000 of 10,000 songs, against beet random -n 1000",
               [Side("tembrola -g -c", [tools.tembrola, "-g", "-c", project], home_env(home)),
                Side("beet random -n 1000", [shutil.which("beet"), "random", "-n", "1000"],
                     dict(os.environ, BEETSDIR=beets))], count)
    elif name == "duplicates":
        folder = duplicates_make(tools, work)
        rounds(tools, "Find Duplicate Songs over 10,000 files against jdupes -q",
               [Side("bench_worker find-duplicates", [tools.worker, "find-duplicates", folder]),
                Side("jdupes -q", [shutil.which("jdupes"), "-q", folder])], count)
    elif name in ("flac-encode", "flac-decode", "mp3"):
        music = music_make(tools, work)
        wav, flac = music + "/music.wav", music + "/music.flac"
        out = {"flac-encode": music + "/out.flac", "flac-decode": music + "/out.wav", "mp3": music + "/out.mp3"}[name]
        ours_args = {"flac-encode": ["flac-encode", wav, out], "flac-decode": ["flac-decode", flac, out],
                     "mp3": ["mp3-encode", wav, out]}[name]
        peer = {"flac-encode": f'flac -8 -s -f -o "$1" "{wav}"', "flac-decode": f'flac -d -s -f -o "$1" "{flac}"',
                "mp3": f'lame --quiet -V2 "{wav}" "$1"'}[name]
        title = {"flac-encode": "FLAC at level 8, 60 s of music, against flac -8",
                 "flac-decode": "FLAC to WAV, 60 s, against flac -d",
                 "mp3": "MP3 at -V2, 60 s, against lame -V2"}[name]
        rounds(tools, title + " (each file then synced, as ours syncs its own)",
               [Side("bench_worker " + ours_args[0], [tools.worker] + ours_args, before=removing(out)),
                Side(peer.split()[0] + " then sync", ["/bin/sh", "-c", peer + ' && sync "$1"', "sh", out],
                     before=removing(out))], count)
    elif name in ("job1m", "job1m-pause"):
        project, home = project_make(tools, work, "job1m", 1000000)
        copy = os.path.join(work, "job1m", "synced-copy.qvp")
        pause = 3.0 if name == "job1m-pause" else 0.0
        rounds(tools, "playlist job -g -c on 1,000,000 songs against dd bs=4M conv=fsync of the project"
               + (", every command after a pause of 3 s" if pause else ""),
               [Side("tembrola -g -c", [tools.tembrola, "-g", "-c", project], home_env(home)),
                Side("dd conv=fsync", ["/bin/dd", "if=" + project, "of=" + copy, "bs=4M", "conv=fsync",
                                       "status=none"], before=removing(copy))], count, pause)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", help="an optimised tree built with -DTEMBROLA_BENCH=ON (default: build it)")
    parser.add_argument("--work", default="/tmp/tembrola-peers", help="where the inputs are made and kept")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--only", help="comma-separated comparisons: " + ",".join(ORDER))
    parser.add_argument("--list", action="store_true", help="list the comparisons and end")
    args = parser.parse_args()
    if args.list:
        say("\n".join(ORDER))
        return
    chosen = args.only.split(",") if args.only else ORDER
    unknown = [name for name in chosen if name not in ORDER]
    if unknown or args.rounds < 1:
        parser.error("unknown comparison: " + ",".join(unknown) if unknown else "--rounds must be at least 1")
    packages_ensure()
    tools = Tools(build_ensure(args.build))
    os.makedirs(args.work, exist_ok=True)
    os.makedirs(args.work + "/version-home", exist_ok=True)
    say(f"peers: {args.rounds} interleaved rounds each; {os.cpu_count()} cores; load {load():.1f}; "
        f"{subprocess.run([tools.tembrola, '--version'], capture_output=True, text=True).stdout.strip()}")
    for name in chosen:
        run(name, tools, args.work, args.rounds)


if __name__ == "__main__":
    main()
