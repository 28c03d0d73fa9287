#!/usr/bin/python3
"""How close `selfshow make` keeps scikit-image's four photos, beside pngquant
and ImageMagick's convert quantising the same resized image with the same
dithering: PSNR in dB against that image (higher is closer).

    bench/quality.py [SELFSHOW]      (default build/selfshow)

Each photo is first made for the target to learn the size make fits it to;
the photo resized to that size (Pillow, Lanczos) is the reference that every
tool quantises, selfshow included, so that only the colours differ. On ega,
convert chooses 16 colours of that image undithered, snaps them to the EGA's
64 (levels 00 55 AA FF), which leaves at most 16 EGA colours, and remaps the
image onto those with the dithering under test: remapping a quantised image
to the 64 straight away would dither it into more than 16.

pngquant runs with OMP_WAIT_POLICY=passive, as make sets for libimagequant:
its idle threads would otherwise spin for seconds of processor time.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy
from PIL import Image

PHOTOS = ["astronaut", "chelsea", "coffee", "rocket"]
DATA = "/usr/lib/python3/dist-packages/skimage/data"
# make's name: short name (for DOS file names), convert's and pngquant's options.
DITHERS = {"floyd-steinberg": ("fs", ["-dither", "FloydSteinberg"], []), "none": ("no", ["+dither"], ["--nofs"])}
# target, colours; pngquant has no fixed palette to remap to, so not on ega.
TARGETS = [("svga", 256), ("vga256", 256), ("vga", 16), ("ega", 16)]


def run(argv, env=None):
    done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)
    if done.returncode != 0:
        sys.exit(f"quality: {' '.join(argv)} failed: {done.stderr.strip()}")


def rgb(path):
    with Image.open(path) as image:
        return numpy.asarray(image.convert("RGB"), dtype=numpy.float64)


def psnr(path, reference):
    error = numpy.mean((rgb(path) - reference) ** 2)
    return float("inf") if error == 0 else 10 * numpy.log10(255 ** 2 / error)


def photo_file(name):
    for extension in (".png", ".jpg"):
        if os.path.exists(os.path.join(DATA, name + extension)):
            return os.path.join(DATA, name + extension)
    sys.exit(f"quality: {name}: not in {DATA} (install python3-skimage)")


def made(selfshow, image, target, colours, dither, stem, size=()):
    # make fits to the monitor's shape: the reference, already fitted, is kept at its size (!), and
    # left unpadded (northwest) so that the picture is the image alone.
    keep = ["--size", f"{size[0]}x{size[1]}!"] if size else []
    run([selfshow, "make", image, "-o", stem + ".exe", "--target", target, "--colours", str(colours),
         "--dither", dither, "--gravity", "northwest"] + keep)
    run([selfshow, "extract", stem + ".exe", "-o", stem + ".png"])
    return stem + ".png"


def ega_colours(path):
    levels = [0x00, 0x55, 0xAA, 0xFF]
    pixels = [(r, g, b) for r in levels for g in levels for b in levels]
    image = Image.new("RGB", (8, 8))
    image.putdata(pixels)
    image.save(path)


def main():
    selfshow = sys.argv[1] if len(sys.argv) > 1 else "build/selfshow"
    folder = tempfile.mkdtemp(prefix="selfshow-quality-")
    ega = os.path.join(folder, "ega-colours.png")
    ega_colours(ega)
    pngquant_env = dict(os.environ, OMP_WAIT_POLICY="passive")
    print(f"{'photo':10} {'target':6} {'colours':>7} {'dither':16} {'selfshow':>9} {'pngquant':>9} {'convert':>9}")
    for number, name in enumerate(PHOTOS):
        source = photo_file(name)
        for target, colours in TARGETS:
            stem = os.path.join(folder, f"{number}{target}")
            size = Image.open(made(selfshow, source, target, colours, "none", stem + "sz")).size
            reference_path = stem + "-reference.png"
            with Image.open(source) as image:
                image.convert("RGB").resize(size, Image.LANCZOS).save(reference_path)
            reference = rgb(reference_path)
            convert_colours = ["-colors", str(colours)]
            if target == "ega":
                palette = stem + "-ega-palette.png"
                run(["convert", reference_path, "+dither", "-colors", str(colours), "-remap", ega, "-unique-colors",
                     palette])
                convert_colours = ["-remap", palette]
            for dither, (short, convert_dither, pngquant_dither) in DITHERS.items():
                ours = made(selfshow, reference_path, target, colours, dither, stem + short, size)
                if Image.open(ours).size != size:
                    sys.exit(f"quality: make resized the {size[0]}x{size[1]} reference for {target}")
                theirs = stem + short + "-convert.png"
                run(["convert", reference_path] + convert_dither + convert_colours + [theirs])
                quant = "-"
                if target != "ega":
                    quantised = stem + short + "-pngquant.png"
                    run(["pngquant", str(colours), "--force", "--output", quantised] + pngquant_dither +
                        [reference_path], env=pngquant_env)
                    quant = f"{psnr(quantised, reference):9.3f}"
                print(f"{name:10} {target:6} {colours:7} {dither:16} {psnr(ours, reference):9.3f} {quant:>9} "
                      f"{psnr(theirs, reference):9.3f}")
    shutil.rmtree(folder)


main()
