"""The Windows program as built carries every file of dat/ and every
twice-size bitmap res/<id>@2x.bmp as a resource named after its path (the
names the program looks up: platform/fs/built_in_data_win32.cpp), each
holding that file's pixels.
Usage: exe_resources_test.py PROGRAM.exe SOURCE_DIR"""
import os
import re
import sys

exe, source = sys.argv[1], sys.argv[2]
data = open(exe, "rb").read()


def name(relative):
    return re.sub(r"[^A-Z0-9]", "_", relative.upper())


wanted = [("dat/" + f, False) for f in sorted(os.listdir(os.path.join(source, "dat")))]
wanted += [("res/" + f, True) for f in sorted(os.listdir(os.path.join(source, "res")))
           if re.fullmatch(r"[0-9]+@2x\.bmp", f)]
if not any(twice for _, twice in wanted) or not any("@2x" in r for r, t in wanted if not t):
    sys.exit("no @2x pictures in the source tree")
missing = []
for relative, bitmap in wanted:
    label = name(relative).encode("utf-16-le")
    content = open(os.path.join(source, relative), "rb").read()
    if bitmap:
        content = content[14:]  # a bitmap resource is the file without its file header
    if label not in data or content not in data:
        missing.append(relative)
if missing:
    sys.exit("the exe lacks: " + ", ".join(missing))
print(f"{len(wanted)} resources, the @2x ones among them")
