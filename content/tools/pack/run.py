"""Running the external tools of the content pack: their paths, a fixed environment, a job pool."""

import concurrent.futures
import os
import shutil
import subprocess
import threading

# Debian's tools by absolute path where a stand-in earlier in PATH is known to exist (convert).
TOOLS = {
    "rsvg": "/usr/bin/rsvg-convert",
    "convert": "/usr/bin/convert",
    "montage": "/usr/bin/montage",
    "sox": "/usr/bin/sox",
    "oggenc": "/usr/bin/oggenc",
    "festival": "/usr/bin/festival",
    "fluidsynth": "/usr/bin/fluidsynth",
}

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
FESTIVAL_VOICES = "/usr/share/festival/voices/czech"


def missing_tools():
    """Names of the tools (and data files) this machine lacks."""
    missing = [name for name, path in TOOLS.items() if not os.access(path, os.X_OK)]
    for path in (SOUNDFONT, FESTIVAL_VOICES + "/czech_krb", FESTIVAL_VOICES + "/czech_dita"):
        if not os.path.exists(path):
            missing.append(path)
    return missing


def _environment():
    env = dict(os.environ)
    # One thread per tool: the pool already keeps the cores busy, and ImageMagick's colour
    # quantiser gives the same bytes only when it runs single-threaded.
    env.update({"LC_ALL": "C", "MAGICK_THREAD_LIMIT": "1", "OMP_NUM_THREADS": "1",
                "SOURCE_DATE_EPOCH": "0"})
    return env


ENV = _environment()


class ToolError(RuntimeError):
    pass


def run(args, stdin=None, cwd=None):
    """Runs one tool; returns its standard output as bytes and raises ToolError on failure."""
    args = [TOOLS.get(args[0], args[0])] + [str(a) for a in args[1:]]
    proc = subprocess.run(args, input=stdin, cwd=cwd, env=ENV, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    if proc.returncode != 0:
        raise ToolError("{} failed ({}):\n{}".format(" ".join(args), proc.returncode,
                                                     proc.stderr.decode("utf-8", "replace")))
    return proc.stdout


def sox(*args):
    """sox in repeatable mode: dither and noise generators take a fixed seed."""
    return run(["sox", "-R", "-V1"] + list(args))


def ensure_dir(path):
    os.makedirs(path, exist_ok=True)
    return path


def reset_dir(path):
    if os.path.islink(path) or os.path.isfile(path):
        os.remove(path)
    elif os.path.isdir(path):
        shutil.rmtree(path)
    os.makedirs(path)
    return path


class Jobs:
    """A pool for tool runs; errors surface in wait(), after every started job has ended."""

    def __init__(self, workers):
        self.pool = concurrent.futures.ThreadPoolExecutor(max_workers=max(1, workers))
        self.futures = []
        self.lock = threading.Lock()

    def submit(self, fn, *args, **kwargs):
        future = self.pool.submit(fn, *args, **kwargs)
        with self.lock:
            self.futures.append(future)
        return future

    def wait(self):
        errors = []
        while True:
            with self.lock:
                pending = [f for f in self.futures if not f.done()]
                if not pending:
                    done = list(self.futures)
                    self.futures = []
                    break
            concurrent.futures.wait(pending)
        for f in done:
            if f.exception() is not None:
                errors.append(f.exception())
        if errors:
            raise errors[0]

    def map(self, fn, items):
        futures = [self.submit(fn, item) for item in items]
        self.wait()
        return [f.result() for f in futures]

    def close(self):
        self.pool.shutdown(wait=True)
