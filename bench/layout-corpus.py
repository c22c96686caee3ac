#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes the corpus of files that carry what real collections carry around their audio, for the
# bench's layout row: an ID3v2.3 tag of about 1 KB at the start (UTF-16 text frames, a comment, a
# user text frame and padding, as taggers write them), then the audio, an APEv2 tag (ReplayGain
# and mp3gain items, with its header) and an ID3v1 tag.
#   layout-corpus.py AUDIO FOLDER NAME...
import struct
import sys


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def frame(fid, data):
    return fid + struct.pack(">IH", len(data), 0) + data


def utf16(text):
    return b"\x01\xff\xfe" + text.encode("utf-16-le")


frames = b"".join([
    frame(b"TIT2", utf16("Группа крови")),
    frame(b"TPE1", utf16("Кино")),
    frame(b"TALB", utf16("Группа крови")),
    frame(b"TYER", b"\x001988"),
    frame(b"TRCK", b"\x007/12"),
    frame(b"TCON", b"\x00(17)"),
    frame(b"COMM", b"\x01rus" + "Описание".encode("utf-16") + b"\0\0" + "Комментарий к песне".encode("utf-16")),
    frame(b"TXXX", b"\x01" + "Настроение".encode("utf-16") + b"\0\0" + "Грусть".encode("utf-16")),
])
body = frames + b"\0" * (1024 - 10 - len(frames))
id3v2 = b"ID3\x03\x00\x00" + syncsafe(len(body)) + body


def ape_item(key, value):
    return struct.pack("<II", len(value), 0) + key + b"\0" + value


items = [ape_item(b"REPLAYGAIN_TRACK_GAIN", b"-6.54 dB"), ape_item(b"REPLAYGAIN_TRACK_PEAK", b"0.987654"),
         ape_item(b"MP3GAIN_MINMAX", b"091,208"), ape_item(b"Title", "Группа крови".encode())]
content = b"".join(items)
flags = 1 << 31


def ape_part(is_header):
    return b"APETAGEX" + struct.pack("<IIII", 2000, len(content) + 32, len(items),
                                     flags | (1 << 29 if is_header else 0)) + b"\0" * 8


ape = ape_part(True) + content + ape_part(False)
id3v1 = b"TAG" + b"Bench Title".ljust(30, b"\0") + b"Bench Artist".ljust(30, b"\0") + \
    b"Bench Album".ljust(30, b"\0") + b"2003" + b"bench".ljust(30, b"\0") + b"\x11"
assert len(id3v1) == 128

audio = open(sys.argv[1], "rb").read()
whole = id3v2 + audio + ape + id3v1
for name in sys.argv[3:]:
    with open(f"{sys.argv[2]}/{name}", "wb") as f:
        f.write(whole)
