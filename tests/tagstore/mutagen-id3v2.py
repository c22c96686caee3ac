#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# What mutagen, a reader independent of ours, finds in a file's ID3v2 tag: a line for each text
# frame and comment, "ID LANGUAGE DESCRIPTION TEXT,TEXT...", every field as the hex of its UTF-8
# ("-" for an empty one), so that any character passes. The frames as the tag has them
# (translate=False: an ID3v2.2 or 2.3 tag is not turned into 2.4 frames).
import sys

from mutagen.id3 import ID3, TextFrame, COMM


def hex_of(text):
    return text.encode("utf-8").hex() or "-"


for frame in ID3(sys.argv[1], translate=False).values():
    if not isinstance(frame, (TextFrame, COMM)):
        continue
    fid = frame.FrameID
    lang = frame.lang if isinstance(frame, COMM) else ""
    desc = getattr(frame, "desc", "")
    texts = ",".join(hex_of(str(text)) for text in frame.text) or "-"
    print(fid, hex_of(lang), hex_of(desc), texts)
