#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# The encoding guess's evaluation: fields cut from a source the letter-pair tables never saw,
# each stored the ways old taggers stored it, guessed by quillmark's driver and, side by side,
# by uchardet and enca.
#
# Source: the translation catalogues of iso-codes (the Debian package's version is printed),
# as installed under /usr/share/locale/LANG/LC_MESSAGES/iso_*.mo: names of countries, their
# regions, languages, scripts and currencies, short names much like titles and artists.
# Cyrillic fields come from the ru, uk and be catalogues' translations, Western fields from the
# de and fr catalogues' translations and the English originals. A name longer than a field is
# cut as a tagger would: at the last blank within 30 bytes, else at byte 30. Which names are
# used is decided by a hash of the name alone (the first PER of each language and storing, in
# the hash's order): no field is picked by hand.
#
# Storings of each Cyrillic field: Windows-1251, KOI8-R (KOI8-U for Ukrainian letters), CP866,
# UTF-8 cut at byte 30 (maybe inside a character), each code point's low byte, "?" for every
# letter Latin-1 lacks. A name that a storing cannot hold (CP866 has no і) is left out of it.
#
# With --tag-fields N, N fields of one language and storing (in the hash's order) make one tag,
# guessed together as a tag's title, artist and album are; the peers then read them joined by blanks.
#
#   encoding-guess.py --driver PATH [--per N] [--tag-fields N] [--margins M,M...] [--margin M] [--no-peers]
import argparse
import collections
import gettext
import glob
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

FIELD = 30
CYRILLIC = ["ru", "uk", "be"]
WESTERN = ["de", "fr"]
ENCA_LANGUAGE = {"ru": "russian", "uk": "ukrainian", "be": "belarusian", "en": "russian", "de": "russian", "fr": "russian"}


def catalogue(language):
    pairs = []
    for path in sorted(glob.glob(f"/usr/share/locale/{language}/LC_MESSAGES/iso_*.mo")):
        with open(path, "rb") as f:
            translations = gettext.GNUTranslations(f)
        for original, translated in translations._catalog.items():
            if isinstance(original, str) and original and translated:
                pairs.append((original, translated))
    return pairs


def cut(text, encoding):
    text = " ".join(text.split())
    if len(text.encode(encoding, errors="replace")) <= FIELD:
        return text
    kept = ""
    for word in text.split(" "):
        longer = (kept + " " + word) if kept else word
        if len(longer.encode(encoding, errors="replace")) > FIELD:
            break
        kept = longer
    if kept:
        return kept
    out = ""
    for c in text:
        if len((out + c).encode(encoding, errors="replace")) > FIELD:
            break
        out += c
    return out


def hashed(names, per):
    unique = sorted(set(names), key=lambda n: hashlib.sha1(n.encode("utf-8")).hexdigest())
    return unique[:per]


def low_bytes(text):
    return bytes(ord(c) & 0xFF for c in text)


def koi8(text):
    try:
        return text.encode("koi8_r")
    except UnicodeEncodeError:
        return text.encode("koi8_u")


STORINGS = [
    ("Windows-1251", lambda t: t.encode("cp1251")),
    ("KOI8-R", koi8),
    ("CP866", lambda t: t.encode("cp866")),
    ("UTF-8", lambda t: t.encode("utf-8")[:FIELD]),
    ("low bytes of Unicode", low_bytes),
    ("question marks", lambda t: t.encode("latin-1", errors="replace")),
]


def cases(per):
    """(storing, language, stored bytes, expected Windows-1251 bytes or None for "left alone")"""
    made = []
    for language in CYRILLIC:
        names = [cut(t, "cp1251") for _, t in catalogue(language)]
        names = [n for n in names if any("\u0400" <= c <= "\u04ff" for c in n)]
        for storing, encode in STORINGS:
            count = 0
            for name in sorted(set(names), key=lambda n: hashlib.sha1((storing + n).encode("utf-8")).hexdigest()):
                if count == per:
                    break
                try:
                    stored = encode(name)
                    expected = name.encode("cp1251")
                except UnicodeEncodeError:
                    continue
                if storing == "UTF-8":
                    expected = stored.decode("utf-8", errors="ignore").encode("cp1251")
                made.append((storing, language, stored, expected))
                count += 1
    western = []
    for language in WESTERN:
        pairs = catalogue(language)
        western.append((language, [t for _, t in pairs]))
        if language == WESTERN[0]:
            western.append(("en", [o for o, _ in pairs]))
    for language, texts in western:
        names = []
        for t in texts:
            name = cut(t, "cp1252")
            try:
                name.encode("cp1252")
            except UnicodeEncodeError:
                continue
            names.append(name)
        for name in hashed(names, per):
            made.append(("Windows-1252", language, name.encode("cp1252"), None))
    return made


def tags(made, count):
    """The cases grouped count at a time into tags: (storing, language, [stored...], [expected...] or None)"""
    grouped = []
    for i in range(0, len(made) - count + 1, count):
        group = made[i:i + count]
        if len({(c[0], c[1]) for c in group}) != 1:
            continue
        expected = None if group[0][3] is None else [c[3] for c in group]
        grouped.append((group[0][0], group[0][1], [c[2] for c in group], expected))
    return grouped


def run_driver(driver, made):
    lines = "".join(",".join(s.hex() for s in stored) + "\n" for _, _, stored, _ in made)
    out = subprocess.run([driver], input=lines, capture_output=True, text=True, check=True).stdout.splitlines()
    results = []
    for line in out:
        encoding, best, score, rival = line.split("\t")
        results.append((encoding, [bytes.fromhex(f) for f in best.split(",")], float(score), float(rival)))
    return results


def run_peer(command, folder, files):
    answers = {}
    for start in range(0, len(files), 500):
        chunk = files[start:start + 500]
        out = subprocess.run(command + chunk, capture_output=True, text=True, cwd=folder).stdout
        for line in out.splitlines():
            name, _, answer = line.rpartition(": ")
            answers[name] = answer.strip()
    return [answers.get(f, "?") for f in files]


PEER_NAMES = {
    "WINDOWS-1251": "Windows-1251", "CP1251": "Windows-1251", "KOI8-R": "KOI8-R", "KOI8-U": "KOI8-R",
    "IBM866": "CP866", "UTF-8": "UTF-8", "ISO-8859-1": "Windows-1252", "WINDOWS-1252": "Windows-1252",
    "ISO-8859-15": "Windows-1252", "ASCII": "ASCII",
}


def peers(made):
    folder = tempfile.mkdtemp(prefix="quillmark-guess-")
    try:
        by_language = collections.defaultdict(list)
        for i, (_, language, stored, _) in enumerate(made):
            name = f"{i}.txt"
            with open(os.path.join(folder, name), "wb") as f:
                f.write(b" ".join(stored))
            by_language[language].append((i, name))
        uchardet = run_peer(["uchardet"], folder, [f"{i}.txt" for i in range(len(made))])
        enca = ["?"] * len(made)
        for language, entries in by_language.items():
            answers = run_peer(["enca", "-i", "-L", ENCA_LANGUAGE[language]], folder, [n for _, n in entries])
            for (i, _), answer in zip(entries, answers):
                enca[i] = answer
        return ([PEER_NAMES.get(a, a) for a in uchardet], [PEER_NAMES.get(a, a) for a in enca])
    finally:
        shutil.rmtree(folder)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    parser.add_argument("--per", type=int, default=2000)
    parser.add_argument("--margins", default="0,0.05,0.1,0.2,0.3,0.5")
    parser.add_argument("--margin", type=float, default=0.1, help="the margin of the side-by-side table")
    parser.add_argument("--tag-fields", type=int, default=1)
    parser.add_argument("--no-peers", action="store_true")
    parser.add_argument("--wrong", type=int, default=0, help="print this many wrong guesses of each storing")
    args = parser.parse_args()
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "iso-codes"], capture_output=True, text=True).stdout
    made = tags(cases(args.per), args.tag_fields)
    results = run_driver(args.driver, made)
    print(f"evaluation set: iso-codes {version} catalogues, {len(made)} tags of {args.tag_fields} field(s) of at most {FIELD} bytes")
    margins = [float(m) for m in args.margins.split(",")]
    storings = [s for s, _ in STORINGS] + ["Windows-1252"]

    def ours(case, result, margin):
        storing, _, stored, expected = case
        encoding, best, score, rival = result
        clear = score - rival >= margin
        if expected is None:
            return not clear or best == stored        # left alone
        if storing == "question marks":
            return clear and encoding == "question marks"
        return clear and encoding != "question marks" and best == expected

    print("\nquillmark: share right (Western: share left alone) at each margin")
    print(f"{'storing':24}{'tags':>8}" + "".join(f"{m:>8}" for m in margins))
    for storing in storings:
        rows = [(c, r) for c, r in zip(made, results) if c[0] == storing]
        shares = [sum(ours(c, r, m) for c, r in rows) / max(1, len(rows)) for m in margins]
        print(f"{storing:24}{len(rows):>8}" + "".join(f"{100 * s:>7.1f}%" for s in shares))
    main4 = [(c, r) for c, r in zip(made, results) if c[0] in ("Windows-1251", "KOI8-R", "CP866", "UTF-8")]
    shares = [sum(ours(c, r, m) for c, r in main4) / max(1, len(main4)) for m in margins]
    print(f"{'the four encodings':24}{len(main4):>8}" + "".join(f"{100 * s:>7.1f}%" for s in shares))
    western_accented = [(c, r) for c, r in zip(made, results) if c[0] == "Windows-1252" and max(b"".join(c[2])) >= 0x80]
    shares = [sum(ours(c, r, m) for c, r in western_accented) / max(1, len(western_accented)) for m in margins]
    print(f"{'Western, not ASCII':24}{len(western_accented):>8}" + "".join(f"{100 * s:>7.1f}%" for s in shares))

    if args.wrong:
        margin = args.margin
        for storing in storings:
            shown = 0
            for c, r in zip(made, results):
                if c[0] == storing and not ours(c, r, margin) and shown < args.wrong:
                    shown_text = " | ".join(f.decode("cp1251", "replace") for f in r[1])
                    print(f"  wrong {storing} {c[1]}: {c[2]!r} -> {r[0]} {r[2]:.2f}/{r[3]:.2f} {shown_text}")
                    shown += 1

    if args.no_peers:
        return
    uchardet, enca = peers(made)

    def peer_right(case, answer):
        storing, _, stored, expected = case
        if expected is None:
            return answer in ("Windows-1252", "ASCII")
        return answer == storing

    print("\nside by side (the damaged storings are no charset: uchardet and enca cannot name them)")
    print(f"{'storing':24}{'tags':>8}{'quillmark':>11}{'uchardet':>10}{'enca':>8}")
    margin = args.margin
    groups = [(s, lambda c, s=s: c[0] == s) for s in storings]
    groups.append(("the four encodings", lambda c: c[0] in ("Windows-1251", "KOI8-R", "CP866", "UTF-8")))
    groups.append(("Western, not ASCII", lambda c: c[0] == "Windows-1252" and max(b"".join(c[2])) >= 0x80))
    for name, belongs in groups:
        rows = [i for i, c in enumerate(made) if belongs(c)]
        n = max(1, len(rows))
        q = sum(ours(made[i], results[i], margin) for i in rows) / n
        u = sum(peer_right(made[i], uchardet[i]) for i in rows) / n
        e = sum(peer_right(made[i], enca[i]) for i in rows) / n
        print(f"{name:24}{len(rows):>8}{100 * q:>10.1f}%{100 * u:>9.1f}%{100 * e:>7.1f}%")
    print(f"(quillmark at margin {margin})")


if __name__ == "__main__":
    sys.exit(main())
