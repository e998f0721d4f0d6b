"""Renders every picture and language table of the program from the sources
in art/ into dat/ and res/. Usage: render.py [output root] (default: the
repository root)."""
import os
import sys

import faces
import pages
import skin
import tables
from artlib import key_mask, set_scale

HERE = os.path.dirname(os.path.abspath(__file__))


def _save(picture, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if path.endswith(".bmp"):
        picture.convert("RGB").save(path, "BMP")
    else:
        picture.save(path, "PNG", optimize=True)
    print("wrote", os.path.relpath(path))


def _render_pictures(dat, res, suffix):
    """Every picture but the icons, at the scale set, saved as name + suffix."""
    window = skin.dialog_skin()
    box = skin.message_box_background()
    _save(window, os.path.join(dat, f"Dialog Graphic{suffix}.bmp"))
    _save(box, os.path.join(res, f"230{suffix}.bmp"))
    for face_id, picture in sorted(faces.render_all(window, box).items()):
        if key_mask(picture).getbbox() is not None:
            sys.exit(f"face {face_id}{suffix} shows the key colour")
        _save(picture, os.path.join(res, f"{face_id}{suffix}.bmp"))
    pictures = {"language": pages.language(window), "Searching": pages.searching(window),
                "Finished": pages.finished(window), "Lumetra": pages.logo(window),
                "Lumetra_Jap": pages.logo(window, japanese=True)}
    for name, picture in pictures.items():
        _save(picture, os.path.join(dat, f"{name}{suffix}.png"))


def main():
    tables.load_all()  # fails early on a broken language source
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(HERE)
    dat, res = os.path.join(root, "dat"), os.path.join(root, "res")

    for scale, suffix in ((1, ""), (2, "@2x")):
        set_scale(scale)
        _render_pictures(dat, res, suffix)
    # the icons stay 1x
    set_scale(1)
    _save(skin.icon(48), os.path.join(res, "990.png"))
    _save(skin.icon_on_key(32), os.path.join(res, "990.bmp"))
    for path in tables.write_all(dat):
        print("wrote", os.path.relpath(path))


if __name__ == "__main__":
    main()
