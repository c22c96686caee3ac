#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Writes a corpus of files whose ID3v1 tags hold Cyrillic text, for the bench's rows of show's
# encoding guess and of recode: each tag's title, artist and album are three fields of the
# encoding guess's evaluation set (bench/encoding-guess.py: names from the ru, uk and be
# catalogues of iso-codes, cut at 30 bytes), stored in turn as Windows-1251, KOI8-R and CP866.
# With --id3v2, an ID3v2.3 tag of the same texts in UTF-16 stands before the audio.
#   cyrillic-corpus.py [--id3v2] AUDIO FOLDER NAME...
import os
import runpy
import struct
import sys
import types

here = os.path.dirname(os.path.abspath(__file__))
# The evaluation set's own script, loaded as a module (its name has a "-"; its main part does not run).
evaluation = types.SimpleNamespace(**runpy.run_path(os.path.join(here, "encoding-guess.py")))

args = sys.argv[1:]
with_id3v2 = args[0] == "--id3v2"
if with_id3v2:
    args = args[1:]
audio = open(args[0], "rb").read()
folder, names = args[1], args[2:]

STORINGS = [("cp1251", lambda t: t.encode("cp1251")), ("koi8", evaluation.koi8), ("cp866", lambda t: t.encode("cp866"))]
texts = {storing: [] for storing, _ in STORINGS}
for storing, language, stored, expected in evaluation.cases(2000):
    key = {"Windows-1251": "cp1251", "KOI8-R": "koi8", "CP866": "cp866"}.get(storing)
    if key is not None:
        texts[key].append(expected.decode("cp1251"))


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def id3v2(title, artist, album):
    frames = b""
    for fid, text in ((b"TIT2", title), (b"TPE1", artist), (b"TALB", album)):
        data = b"\x01\xff\xfe" + text.encode("utf-16-le")
        frames += fid + struct.pack(">IH", len(data), 0) + data
    body = frames + b"\0" * 64
    return b"ID3\x03\x00\x00" + syncsafe(len(body)) + body


for number, name in enumerate(names):
    storing, encode = STORINGS[number % 3]
    pool = texts[storing]
    title, artist, album = (pool[(3 * number + k) % len(pool)] for k in range(3))
    tag = b"TAG" + b"".join(encode(t).ljust(30, b"\0") for t in (title, artist, album)) + b"1988" + \
        b"\0" * 30 + b"\x11"
    assert len(tag) == 128
    head = id3v2(title, artist, album) if with_id3v2 else b""
    with open(os.path.join(folder, name), "wb") as f:
        f.write(head + audio + tag)
