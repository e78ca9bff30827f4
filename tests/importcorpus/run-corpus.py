#!/usr/bin/env python3
"""Runs lumidex-import on a corpus of damaged Access files and counts what
became of each: imported whole, refused clearly, crashed, hung.

The corpus is made afresh from a seed: mutants of the two Access files that
Debian packages ship (testodbc.mdb, Monitor.mdb) and of the winfun files the
tests make out of Monitor.mdb (tools/import/autotests/winfunmdb). Each mutant
is fixed by the seed, its file and its number alone, so one mutant can be made
and run again by its name (--only). Mutants live only while they run; those
that hang, crash or end unclearly are kept in OUT/kept for a closer look, and
OUT/results.tsv lists every run.

    tests/importcorpus/run-corpus.py --build build              # 9,200 mutants
    tests/importcorpus/run-corpus.py --build build --per-file 20   # a quick look
    tests/importcorpus/run-corpus.py --build build --only winfun-paged.0412

Every import runs with --replace over an older target, so that "refused
clearly" can mean: exit code 1, one message that starts with
"lumidex-import: ", the older target byte for byte as it was and no other
file left in its folder. "Imported whole" means exit code 0, a sound database
holding as many rows as the summary says, and no other file left. An import
that has not ended after --timeout seconds, or whose processes together grow
past --memory-cap megabytes, is killed and counted as hung.
"""

import argparse
import concurrent.futures
import gzip
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

OLD_TARGET = b"the older database, which a failed import must leave as it is"


def seed_files(build, work):
    """The files the mutants are made from, by name."""
    debian = os.path.join(build, "debian-files")
    monitor = os.path.join(debian, "Monitor.mdb")
    jet3 = os.path.join(debian, "testodbc.mdb.gz")
    for path in (monitor, jet3):
        if not os.path.exists(path):
            sys.exit(f"{path} is missing: run ctest -R access_files in {build} first")
    files = {}
    with gzip.open(jet3) as f:
        files["testodbc"] = f.read()
    with open(monitor, "rb") as f:
        files["monitor"] = f.read()
    maker = os.path.join(build, "bin", "winfunmdb")
    for name, extra in (("winfun", []), ("winfun-paged", ["--explain-on-own-pages"])):
        out = os.path.join(work, name + ".mdb")
        subprocess.run([maker, monitor, out] + extra, check=True)
        with open(out, "rb") as f:
            files[name] = f.read()
    return files


def page_size(data):
    # Byte 0x14 of the header: 0 for Jet 3 (2 KB pages), else 4 KB pages.
    return 2048 if len(data) > 0x14 and data[0x14] == 0 else 4096


def mutate(data, rng):
    """One mutant of data and a word on how it was made."""
    out = bytearray(data)
    size = page_size(data)
    pages = max(1, len(out) // size)

    # The header, the table definitions, the catalog's rows and the pages
    # that hold long values (the catalog's property data among them) are
    # where libmdb's readers find their way through the file.
    structural = [0] + [p for p in range(1, pages)
                        if data[p * size] == 0x02
                        or (data[p * size] == 0x01 and data[p * size + 4:p * size + 8] in
                            (b"\x02\x00\x00\x00", b"LVAL"))]

    def some_page():
        return rng.choice(structural) if rng.random() < 0.5 else rng.randrange(pages)

    kind = rng.choice(["bytes", "bits", "page", "page", "word", "word", "truncate",
                       "copypage", "blankpage"])
    if kind == "bytes":
        for _ in range(rng.randint(1, 8)):
            out[rng.randrange(len(out))] = rng.randrange(256)
    elif kind == "bits":
        for _ in range(rng.randint(1, 4)):
            out[rng.randrange(len(out))] ^= 1 << rng.randrange(8)
    elif kind == "page":
        base = some_page() * size
        span = 256 if rng.random() < 0.6 else size
        for _ in range(rng.randint(1, 4)):
            out[base + rng.randrange(span)] = rng.randrange(256)
    elif kind == "word":
        base = some_page() * size
        width = rng.choice([2, 4])
        at = base + 2 * rng.randrange((size - width) // 2)
        value = rng.choice([0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF,
                            0xFFFFFFFF, pages, pages + 1, size, size + 1])
        out[at:at + width] = (value & ((1 << (8 * width)) - 1)).to_bytes(width, "little")
    elif kind == "truncate":
        cut = rng.randrange(pages) * size if rng.random() < 0.5 else rng.randrange(len(out))
        del out[cut:]
    elif kind == "copypage":
        a, b = rng.randrange(pages), some_page()
        out[b * size:(b + 1) * size] = data[a * size:(a + 1) * size]
    else:
        base = some_page() * size
        out[base:base + size] = bytes([rng.choice([0, 0xFF])]) * size
    return bytes(out), kind


def mutant(files, seed, name):
    """The mutant of that name, e.g. "monitor.0042"."""
    source, number = name.rsplit(".", 1)
    rng = random.Random(f"{seed}/{source}/{int(number)}")
    return mutate(files[source], rng)


def tree_rss_kb(pid):
    """The resident memory of pid and its descendants, in KB."""
    total, todo = 0, [pid]
    while todo:
        p = todo.pop()
        try:
            with open(f"/proc/{p}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
            with open(f"/proc/{p}/task/{p}/children") as f:
                todo += [int(c) for c in f.read().split()]
        except (OSError, ValueError):
            pass
    return total


def listing(folder):
    return sorted(os.listdir(folder))


def descriptions(path):
    """The description of each entry of an imported database, in order."""
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        return [row[0] for row in db.execute('SELECT "explain" FROM winfun ORDER BY id')]
    finally:
        db.close()


def sound_descriptions(importer, files, work):
    """What the unchanged files give as descriptions, to compare the
    mutants' with; None for a file without the table."""
    sound = {}
    for name, data in files.items():
        source = os.path.join(work, f"sound-{name}.mdb")
        target = os.path.join(work, f"sound-{name}.lumidex.mdb")
        with open(source, "wb") as f:
            f.write(data)
        if os.path.exists(target):
            os.remove(target)
        ok = subprocess.run([importer, source, target], capture_output=True).returncode == 0
        sound[name] = descriptions(target) if ok else None
    return sound


def compared(imported, sound, summary):
    """How the descriptions of an import compare with the sound file's."""
    if sound is None or imported == sound:
        return "as in the sound file"
    # A damaged table definition may garble the column's name: the summary
    # then lists it among the missing columns.
    missing = re.search(r"缺少的列（以空值写入）: \d+ \(([^)]*)\)", summary)
    if missing and "explain" in missing.group(1).split(", "):
        return "the description column said to be missing"
    if len(imported) == len(sound) and any(a is None and b is not None
                                           for a, b in zip(imported, sound)):
        return "a description lost"
    if len(imported) == len(sound) and all(
            a is not None and b is not None and len(a) < len(b) and b.startswith(a)
            for a, b in zip(imported, sound) if a != b):
        return "a description cut short"
    return "a description changed"


def classify(run, folder, source, target, sound):
    """The outcome of one run, and a word of detail."""
    if run["killed"]:
        return "hung", run["killed"]
    code = run["status"]
    err = run["err"]
    leftover = listing(folder) != sorted([os.path.basename(source), os.path.basename(target)])
    if code < 0:
        return "crashed", f"signal {-code}"
    if code == 0:
        rows = re.search(r"已导入 (\d+) 行", run["out"])
        try:
            db = sqlite3.connect(f"file:{target}?mode=ro", uri=True)
            intact = db.execute("PRAGMA integrity_check").fetchone()[0] == "ok"
            count = db.execute("SELECT count(*) FROM winfun").fetchone()[0]
            db.close()
            texts = descriptions(target)
        except sqlite3.Error as e:
            return "unclear", f"exit 0, target unreadable: {e}"
        if rows and intact and count == int(rows.group(1)) and not leftover:
            # A damaged byte inside a text changes it; a text cut short or
            # lost without a word is what an import must not do.
            return "imported whole", compared(texts, sound, run["out"])
        return "unclear", f"exit 0, {count} rows, summary {rows and rows.group(1)}, intact {intact}, leftover {leftover}"
    if code == 1:
        with open(target, "rb") as f:
            kept = f.read() == OLD_TARGET
        first = err.split("\n", 1)[0]
        if not first.startswith("lumidex-import: ") or not kept or leftover:
            return "unclear", f"exit 1, target kept {kept}, leftover {leftover}: {first[:120]}"
        # The program before the reader ran in a process of its own caught a
        # crash of libmdb with a signal handler in the same process.
        if "读取源文件时出错而终止" in first:
            return "crashed", "caught by a signal handler in the process"
        return "refused clearly", reason(first)
    return "unclear", f"exit {code}: {err[:120]}"


# What the refusals say, by the words that tell them apart.
REASONS = [
    ("内存", "memory limit"),
    ("CPU", "CPU time limit"),
    ("没有进展", "no progress"),
    ("信号", "reader crashed"),
    ("不是 Access 数据库文件", "not an Access file"),
    ("没有表 winfun", "no winfun table"),
    ("应有", "rows missing"),
    ("已损坏", "damaged"),
]


def reason(message):
    for words, name in REASONS:
        if words in message:
            return name
    return "other"


def run_one(args, files, sound, name, work):
    data, how = mutant(files, args.seed, name)
    folder = tempfile.mkdtemp(prefix=name + ".", dir=work)
    source = os.path.join(folder, "source.mdb")
    target = os.path.join(folder, "target.mdb")
    with open(source, "wb") as f:
        f.write(data)
    with open(target, "wb") as f:
        f.write(OLD_TARGET)
    logs = os.path.join(work, "logs")
    out_path = os.path.join(logs, name + ".out")
    err_path = os.path.join(logs, name + ".err")
    run = {"killed": None}
    started = time.monotonic()
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        process = subprocess.Popen([args.importer, "--replace", source, target], stdout=out,
                                   stderr=err, stdin=subprocess.DEVNULL, start_new_session=True)
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            break
        elapsed = time.monotonic() - started
        if elapsed > args.timeout:
            run["killed"] = f"no end after {args.timeout} s"
        elif tree_rss_kb(process.pid) > args.memory_cap * 1024:
            run["killed"] = f"past {args.memory_cap} MB after {elapsed:.0f} s"
        if run["killed"]:
            os.killpg(process.pid, signal.SIGKILL)
            pid, status, usage = os.wait4(process.pid, 0)
            break
        time.sleep(0.02 if elapsed < 1 else 0.2)
    process.returncode = os.waitstatus_to_exitcode(status)
    seconds = time.monotonic() - started
    # The reader process of the import may outlive a killed import.
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    run["status"] = process.returncode
    with open(out_path, encoding="utf-8", errors="replace") as f:
        run["out"] = f.read()
    with open(err_path, encoding="utf-8", errors="replace") as f:
        run["err"] = f.read()
    outcome, detail = classify(run, folder, source, target, sound[name.rsplit(".", 1)[0]])
    if outcome in ("hung", "crashed", "unclear"):
        kept = os.path.join(work, "kept")
        os.makedirs(kept, exist_ok=True)
        shutil.copyfile(source, os.path.join(kept, name + ".mdb"))
    else:
        os.remove(out_path)
        os.remove(err_path)
    shutil.rmtree(folder, ignore_errors=True)
    return {"name": name, "how": how, "outcome": outcome, "detail": detail,
            "seconds": seconds, "peak_kb": usage.ru_maxrss, "message": run["err"].strip()[:300]}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    parser.add_argument("--import", dest="importer",
                        help="the lumidex-import to run (default: BUILD/bin/lumidex-import)")
    parser.add_argument("--seed", type=int, default=17)
    parser.add_argument("--per-file", type=int, default=2300,
                        help="mutants of each of the four files (default: 2300)")
    parser.add_argument("--out", default=None,
                        help="the work folder, kept (default: /tmp/lumidex-corpus-SEED)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--timeout", type=float, default=30.0)
    parser.add_argument("--memory-cap", type=int, default=3072,
                        help="megabytes; an import past it is killed as hung (default: 3072)")
    parser.add_argument("--only", action="append", help="run only this mutant (repeatable)")
    args = parser.parse_args()
    args.importer = os.path.abspath(
        args.importer or os.path.join(args.build, "bin", "lumidex-import"))
    work = os.path.abspath(args.out or os.path.join(tempfile.gettempdir(),
                                                    f"lumidex-corpus-{args.seed}"))
    # What an earlier run kept would be taken for this one's.
    for folder in ("logs", "kept"):
        shutil.rmtree(os.path.join(work, folder), ignore_errors=True)
    os.makedirs(os.path.join(work, "logs"))
    files = seed_files(os.path.abspath(args.build), work)
    sound = sound_descriptions(args.importer, files, work)
    names = args.only or [f"{source}.{n:04d}" for source in files for n in range(args.per_file)]

    started = time.monotonic()
    results = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for result in pool.map(lambda n: run_one(args, files, sound, n, work), names):
            results.append(result)
            if result["outcome"] in ("hung", "crashed", "unclear"):
                print(f"{result['name']} ({result['how']}): {result['outcome']}, "
                      f"{result['detail']}", flush=True)
    with open(os.path.join(work, "results.tsv"), "w") as f:
        f.write("name\thow\toutcome\tdetail\tseconds\tpeak_kb\tmessage\n")
        for r in results:
            message = r["message"].replace("\t", " ").replace("\n", " | ")
            f.write(f"{r['name']}\t{r['how']}\t{r['outcome']}\t{r['detail']}\t"
                    f"{r['seconds']:.2f}\t{r['peak_kb']}\t{message}\n")

    def count(outcome):
        return sum(r["outcome"] == outcome for r in results)

    peak = max(results, key=lambda r: r["peak_kb"])
    slowest = max(results, key=lambda r: r["seconds"])
    print(f"\n{len(results)} mutants (seed {args.seed}) through {args.importer}, "
          f"{time.monotonic() - started:.0f} s")
    for outcome in ("imported whole", "refused clearly", "crashed", "hung", "unclear"):
        details = {}
        for r in results:
            if r["outcome"] == outcome:
                word = r["detail"]
                word = re.sub(r"\d+(\.\d+)? (rows|s\b)", r"N \2", word)
                details[word] = details.get(word, 0) + 1
        shown = ", ".join(f"{n} {w}" for w, n in sorted(details.items(), key=lambda x: -x[1]))
        print(f"  {outcome}: {count(outcome)}" + (f" ({shown})" if shown else ""))
    print(f"  memory peak: {peak['peak_kb'] / 1024:.1f} MB ({peak['name']}); "
          f"longest run: {slowest['seconds']:.1f} s ({slowest['name']})")
    print(f"  results: {os.path.join(work, 'results.tsv')}")
    return 0 if count("crashed") + count("hung") + count("unclear") == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
