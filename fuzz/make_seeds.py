#!/usr/bin/python3
"""Seeds for the fuzzing targets: small valid inputs of every kind.

    make_seeds.py SELFSHOW OUTPUT

writes OUTPUT/TARGET/ for each target of fuzz/: pictures of each depth and
coding made by SELFSHOW make, the PCX files of tests/imaging/pcx, small PNG,
JPEG, GIF and BMP images made by Pillow, and key scripts. Inputs of run and
make start with the bytes that choose their options (see the targets).
"""
import io
import os
import subprocess
import sys
import tempfile

from PIL import Image

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
PCX_FOLDER = os.path.join(ROOT, "tests", "imaging", "pcx")
LARGEST_PCX = 4096


def gradient(width, height):
    image = Image.new("RGB", (width, height))
    image.putdata([(x * 255 // width, y * 255 // height, (x ^ y) * 16 % 256)
                   for y in range(height) for x in range(width)])
    return image


def encoded(image, format, **options):
    out = io.BytesIO()
    image.save(out, format, **options)
    return out.getvalue()


def images():
    """Small images of each format and kind that make reads."""
    rgb = gradient(20, 12)
    yield "rgb.png", encoded(rgb, "PNG")
    yield "rgba.png", encoded(rgb.convert("RGBA"), "PNG")
    yield "grey.png", encoded(rgb.convert("L"), "PNG")
    yield "palette.png", encoded(rgb.quantize(16), "PNG")
    yield "palette_transparent.png", encoded(rgb.quantize(4), "PNG", transparency=1)
    yield "one_bit.png", encoded(rgb.convert("1"), "PNG")
    yield "rgb.jpg", encoded(rgb, "JPEG", quality=80)
    yield "grey.jpg", encoded(rgb.convert("L"), "JPEG")
    yield "progressive.jpg", encoded(rgb, "JPEG", progressive=True)
    yield "palette.gif", encoded(rgb.quantize(32), "GIF")
    yield "interlaced.gif", encoded(rgb.quantize(8), "GIF", interlace=True, transparency=2)
    yield "one_bit.bmp", encoded(rgb.convert("1"), "BMP")
    yield "four_bit.bmp", encoded(rgb.quantize(16), "BMP")
    yield "palette.bmp", encoded(rgb.quantize(200), "BMP")
    yield "rgb.bmp", encoded(rgb, "BMP")
    yield "rgba.bmp", encoded(rgb.convert("RGBA"), "BMP")


def pcx_files():
    for name in sorted(os.listdir(PCX_FOLDER)):
        path = os.path.join(PCX_FOLDER, name)
        if name.lower().endswith(".pcx") and os.path.getsize(path) <= LARGEST_PCX:
            with open(path, "rb") as f:
                yield name, f.read()


# (name, make options): each depth, raw and run-length coded
PICTURES = [
    ("bits1", ["--target", "cga"]),
    ("bits2", ["--target", "vga", "--bits", "2"]),
    ("bits3", ["--target", "vga", "--bits", "3"]),
    ("bits4", ["--target", "vga"]),
    ("bits8", ["--target", "vga256"]),
]


def pictures(selfshow):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "source.png")
        gradient(24, 16).save(source)
        for name, options in PICTURES:
            for coding in ["--raw", "--rle"]:
                out = os.path.join(folder, "out.exe")
                subprocess.run([selfshow, "make", source, "-o", out, "--no-resize", coding] + options,
                               check=True, stdout=subprocess.DEVNULL)
                with open(out, "rb") as f:
                    yield f"{name}{coding.replace('--', '_')}.exe", f.read()


KEY_SCRIPTS = ["Enter", "x@1,Esc@2.5", "F1,F10,Up@0.1,Down,Left,Right", "Comma,Space,Tab,Backspace@3",
               "@", "@@1", "a@0.25,b@1e-3,~", "Enter@0"]

# (name, machine number, CPU and keys byte, command tail) for the run target:
# machine numbers as profileNames orders them (vga 3, vesa 5, et4000 11)
RUNS = [
    ("vga_native", 3, 0, b""),
    ("vesa_x86", 5, 1, b" /W0"),
    ("cga_auto_fade", 1, 2 | 4, b" /VGA/FAD"),
    ("et4000_x86_keys", 11, 1 | 8, b" /W1/KEY"),
    ("hercules_native", 4, 0 | 12, b" ? /VER"),
]


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    selfshow, output = sys.argv[1], sys.argv[2]
    made = dict(pictures(selfshow))
    for name, data in made.items():
        write(os.path.join(output, "picture"), name, data)
    for i, (name, data) in enumerate(sorted(made.items())):
        run, machine, flags, tail = RUNS[i % len(RUNS)]
        write(os.path.join(output, "run"), f"{run}_{name}", bytes([machine, flags, len(tail)]) + tail + data)
    pcx = dict(pcx_files())
    for name, data in pcx.items():
        write(os.path.join(output, "pcx"), name, data)
    # make: each image with a few choices of target, dither and coding
    for i, (name, data) in enumerate(list(images()) + sorted(pcx.items())):
        write(os.path.join(output, "make"), name, bytes([(i * 37) % 256]) + data)
    for i, script in enumerate(KEY_SCRIPTS):
        write(os.path.join(output, "key_script"), f"script{i}", script.encode())


if __name__ == "__main__":
    main()
