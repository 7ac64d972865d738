#!/usr/bin/env python3
"""zoq-import on spreadsheets written by others: Python's csv module in its
excel and excel-tab dialects, and when soffice is installed LibreOffice's
CSV export and its .xlsx and .ods of a sheet. Each of Python's sheets goes
to a question file (UTF-8 and Shift-JIS), which zoq-check reads clean, and
back, byte for byte (a header row of the sheet's own too); the question
file comes back from its CSV byte for byte too. LibreOffice's export, .xlsx
and .ods give the question file Python's sheet gives.

usage: import_roundtrip.py ZOQ_IMPORT ZOQ_CHECK WORK"""
import csv
import os
import shutil
import subprocess
import sys

ZOQ_IMPORT, ZOQ_CHECK, WORK = sys.argv[1:4]
os.makedirs(WORK, exist_ok=True)
HEADER = ["question", "choice 1", "choice 2", "choice 3", "correct choice"]
# A sheet's own header comes back as it was.
OWN_HEADER = ["問題", "選択肢 1", "選択肢 2", "選択肢 3", "正解 (1-3)"]
ROWS = [
    ["羊羹の原料になる豆は？", "大豆", "小豆", "黒豆", "2"],
    ['What does "RAM" stand for?', "Random access memory", "Read and modify", "Run all", "1"],
    ["  Leading and trailing spaces  ", " a", "b ", "", "3"],
    ["ｶﾀｶﾅ と ＡＢＣ と ①", "α", "×", "〓", "1"],
    ['"Quoted" at the start', 'x"', '""', "y", "2"],
    ["Time 10:30 is fine", "a:b", "PC-9801", "100℃", "3"],
]
failures = []


def run(args, stdin=None):
    return subprocess.run(args, capture_output=True, input=stdin)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check(name, sheet, tsv, header):
    """sheet -> question file -> sheet, in both encodings."""
    opts = ["--tsv"] if tsv else []
    for sjis in (False, True):
        label = f"{name}{' --sjis' if sjis else ''}"
        questions = os.path.join(WORK, name + (".sjis.txt" if sjis else ".txt"))
        back = os.path.join(WORK, name + (".sjis.back" if sjis else ".back"))
        r = run([ZOQ_IMPORT, "--title", "round trip"] + (["--sjis"] if sjis else [])
                + [sheet, "-o", questions])
        said = r.stderr.decode("utf-8", "replace")
        if r.returncode != 0 or "warning" in said or "error" in said:
            failures.append(f"{label}: zoq-import exit {r.returncode}: {said}")
            continue
        r = run([ZOQ_CHECK, questions])
        report = r.stdout.decode("utf-8", "replace")
        if r.returncode != 0 or f"{len(ROWS)} question(s), 0 error(s), 0 warning(s)" not in report:
            failures.append(f"{label}: zoq-check: {report}")
        data = read(questions)
        if sjis and (b"\r\n" not in data or b"\n" in data.replace(b"\r\n", b"")):
            failures.append(f"{label}: not CR LF throughout")
        r = run([ZOQ_IMPORT, "--csv"] + opts + (["--header"] if header else [])
                + [questions, "-o", back])
        if r.returncode != 0 or read(back) != read(sheet):
            failures.append(f"{label}: back as CSV differs: {read(back)!r}\nwas {read(sheet)!r}")
        # And the question file from that CSV is the question file.
        again = back + ".txt"
        run([ZOQ_IMPORT, "--title", "round trip"] + (["--sjis"] if sjis else [])
            + [back, "-o", again])
        if read(again) != data:
            failures.append(f"{label}: the question file from its CSV differs")


for dialect, ext in (("excel", "csv"), ("excel-tab", "tsv")):
    for suffix, header in (("", None), ("-header", HEADER), ("-own-header", OWN_HEADER)):
        name = f"{dialect}{suffix}"
        path = os.path.join(WORK, f"{name}.{ext}")
        with open(path, "w", newline="", encoding="utf-8") as f:
            w = csv.writer(f, dialect=dialect)
            if header:
                w.writerow(header)
            w.writerows(ROWS)
        # The delimiter told by the first row, and said with --tsv.
        check(name, path, tsv=dialect == "excel-tab", header=header is not None)

soffice = shutil.which("soffice") or shutil.which("libreoffice")
if soffice:
    # LibreOffice reads Python's sheet and writes its own CSV (UTF-8, comma,
    # '"', its own line ends): the question file from it is the one from
    # Python's.
    src = os.path.join(WORK, "excel.csv")
    out = os.path.join(WORK, "lo")
    os.makedirs(out, exist_ok=True)
    r = run([soffice, "--headless", "--infilter=CSV:44,34,76,1", "--convert-to",
             "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false",
             "--outdir", out, src])
    lo = os.path.join(out, "excel.csv")
    if r.returncode != 0 or not os.path.exists(lo):
        failures.append(f"LibreOffice export failed: {r.stderr!r}")
    else:
        mine = os.path.join(WORK, "libreoffice.txt")
        r = run([ZOQ_IMPORT, "--title", "round trip", lo, "-o", mine])
        if r.returncode != 0 or read(mine) != read(os.path.join(WORK, "excel.txt")):
            failures.append(f"LibreOffice's CSV gives another question file: {r.stderr!r}")
    # LibreOffice's own files of the sheet with its own header: .xlsx and
    # .ods give the question file and the messages the CSV gives.
    sheet = os.path.join(WORK, "excel-own-header.csv")
    profile = "file://" + os.path.abspath(os.path.join(WORK, "lo-profile"))
    want = run([ZOQ_IMPORT, "--title", "round trip", sheet])
    for ext in ("xlsx", "ods"):
        r = run([soffice, f"-env:UserInstallation={profile}", "--headless",
                 "--infilter=CSV:44,34,76,1", "--convert-to", ext, "--outdir", out, sheet])
        book = os.path.join(out, f"excel-own-header.{ext}")
        if r.returncode != 0 or not os.path.exists(book):
            failures.append(f"LibreOffice's .{ext} not written: {r.stderr!r}")
            continue
        got = run([ZOQ_IMPORT, "--title", "round trip", book])
        if got.returncode != 0 or got.stdout != want.stdout:
            failures.append(f".{ext}: another question file: {got.stderr!r}\n{got.stdout!r}")
        if got.stderr.replace(book.encode(), b"SHEET") != want.stderr.replace(sheet.encode(), b"SHEET"):
            failures.append(f".{ext}: other messages: {got.stderr!r}, not {want.stderr!r}")
else:
    print("LibreOffice is not installed: its export and its .xlsx and .ods are not tried")

# The command line on the committed workbooks and a GIFT quiz: the sheets
# listed, a sheet chosen, options that do not fit refused, GIFT there and
# back to the same question file.
SHEETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "sheets")
two = os.path.join(SHEETS, "two-sheets.ods")
r = run([ZOQ_IMPORT, "--sheets", two])
if r.returncode != 0 or r.stdout.decode() != "Notes\nクイズ\n":
    failures.append(f"--sheets: {r.returncode} {r.stdout!r}")
r = run([ZOQ_IMPORT, "--sheet", "2", two])
want = run([ZOQ_IMPORT, os.path.join(SHEETS, "quiz.csv")])
if r.returncode != 0 or r.stdout != want.stdout:
    failures.append(f"--sheet 2: {r.returncode} {r.stderr!r}")
for args in (["--sheet", "1", os.path.join(SHEETS, "quiz.csv")], ["--gift", "--csv", two],
             ["--csv", "--to-gift", two]):
    r = run([ZOQ_IMPORT] + args)
    if r.returncode != 2 or r.stdout:
        failures.append(f"{args}: exit {r.returncode}, not 2")
r = run([ZOQ_IMPORT, "--sheet", "9", two])
if r.returncode != 1 or b"no sheet '9': it has 'Notes'" not in r.stderr:
    failures.append(f"--sheet 9: {r.returncode} {r.stderr!r}")
gift = os.path.join(WORK, "quiz.gift")
with open(gift, "w", encoding="utf-8") as f:
    f.write("// a quiz\n::One::1 + 1? {~1 =2 ~3 #two}\n\nTrue? {T}\n\n羊羹の豆は？ {=小豆 ~大豆 ~黒豆}\n")
r = run([ZOQ_IMPORT, gift, "-o", os.path.join(WORK, "gift.txt")])
said = r.stderr.decode()
if r.returncode != 0 or "quiz.gift:4: warning: skipped: a true-false question" not in said:
    failures.append(f"GIFT in: {r.returncode} {said}")
r = run([ZOQ_IMPORT, "--to-gift", os.path.join(WORK, "gift.txt"), "-o", os.path.join(WORK, "back.gift")])
r2 = run([ZOQ_IMPORT, "--gift", os.path.join(WORK, "back.gift")])
if r.returncode != 0 or r2.returncode != 0 or r2.stderr or r2.stdout != read(os.path.join(WORK, "gift.txt")):
    failures.append(f"GIFT back: {r.stderr!r} {r2.stderr!r}")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
