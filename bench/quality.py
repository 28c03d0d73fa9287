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

cga and hercules show each pixel unlit or lit, and the eye sees the mean
light of neighbouring pixels, so there the measure is in linear light: make's
picture and convert's (grey, dithered onto black and white) as 0 and 1, and
the reference's linear luminance (sRGB decoded, Rec. 709 weights), each
blurred with a Gaussian of sigma 2 pixels, PSNR taken on the blurred pictures
against the blurred luminance. Beside it the share of lit pixels of each
against the reference's mean linear luminance, which it should match.
Measured: Floyd-Steinberg 36.4 to 40.4 dB against convert's 11.7 to 14.7
(convert dithers the coded values, lighting 1.6 to 3.9 times the share), every
share within 0.001. Undithered, make lights the brightest pixels, as many as
the mean asks for: every share within 0.001, 11.6 to 13.2 dB against
convert's 8.5 to 10.9, but 16.4 against 20.5 on rocket, a dark sky whose
few lights convert's cut at half the coded range leaves nearly alone (3% lit
against the 6% the light asks for). Cut at half of white's light instead,
make's rocket read 23.1 dB with 1% lit, chelsea 0.3% lit where 20% was
asked for: a black screen.

Where the screen shows more than the image, make holds the background at
entry 0: pngquant's palette is the image's alone. Measured: svga and vga256
at or above pngquant (within 0.01 dB below on chelsea); vga, Floyd-Steinberg
then none, astronaut 26.52/27.61 against 26.46/27.42, chelsea 29.91/30.85
against 29.86/30.83, coffee 28.49/29.50 against 28.71/29.66, rocket
29.29/30.63 against 29.13/30.10. Coffee has next to no black, so holding it
leaves 15 colours for the image: k-means with black held settles at 29.50
undithered from any start tried, where 16 free colours reach 29.74, so no
palette holding black meets pngquant's 16 there. Given all 16 colours (the
image filling the screen) make is above pngquant on all four.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy
from PIL import Image
from skimage.filters import gaussian

PHOTOS = ["astronaut", "chelsea", "coffee", "rocket"]
DATA = "/usr/lib/python3/dist-packages/skimage/data"
# make's name: short name (for DOS file names), convert's and pngquant's options.
DITHERS = {"floyd-steinberg": ("fs", ["-dither", "FloydSteinberg"], []), "none": ("no", ["+dither"], ["--nofs"])}
# target, colours; pngquant has no fixed palette to remap to, so not on ega.
TARGETS = [("svga", 256), ("vga256", 256), ("vga", 16), ("ega", 16)]
ONE_BIT_TARGETS = ["cga", "hercules"]
BLUR_SIGMA = 2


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


def lit(path):
    with Image.open(path) as image:
        return (numpy.asarray(image.convert("L")) > 127).astype(numpy.float64)


def linear_luminance(reference):
    c = reference / 255
    linear = numpy.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    return linear @ numpy.array([0.2126, 0.7152, 0.0722])


def blurred_psnr(picture, luminance):
    error = numpy.mean((gaussian(picture, BLUR_SIGMA) - gaussian(luminance, BLUR_SIGMA)) ** 2)
    return float("inf") if error == 0 else 10 * numpy.log10(1 / error)


def reference_for(selfshow, source, target, colours, stem):
    size = Image.open(made(selfshow, source, target, colours, "none", stem + "sz")).size
    reference_path = stem + "-reference.png"
    with Image.open(source) as image:
        image.convert("RGB").resize(size, Image.LANCZOS).save(reference_path)
    return size, reference_path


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
            size, reference_path = reference_for(selfshow, source, target, colours, stem)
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
    one_bit(selfshow, folder)
    shutil.rmtree(folder)


def one_bit(selfshow, folder):
    black_white = os.path.join(folder, "black-white.png")
    image = Image.new("L", (2, 1))
    image.putdata([0, 255])
    image.save(black_white)
    print(f"\nblurred linear light, sigma {BLUR_SIGMA}; lit share beside the mean linear luminance")
    print(f"{'photo':10} {'target':8} {'dither':16} {'selfshow':>9} {'convert':>9} {'lit':>6} {'convert':>7} "
          f"{'luminance':>9}")
    for number, name in enumerate(PHOTOS):
        source = photo_file(name)
        for target in ONE_BIT_TARGETS:
            stem = os.path.join(folder, f"{number}{target}")
            size, reference_path = reference_for(selfshow, source, target, 2, stem)
            luminance = linear_luminance(rgb(reference_path))
            for dither, (short, convert_dither, _) in DITHERS.items():
                ours = lit(made(selfshow, reference_path, target, 2, dither, stem + short, size))
                if ours.shape != luminance.shape:
                    sys.exit(f"quality: make resized the {size[0]}x{size[1]} reference for {target}")
                theirs_path = stem + short + "-convert.png"
                run(["convert", reference_path, "-colorspace", "Gray"] + convert_dither +
                    ["-remap", black_white, theirs_path])
                theirs = lit(theirs_path)
                print(f"{name:10} {target:8} {dither:16} {blurred_psnr(ours, luminance):9.3f} "
                      f"{blurred_psnr(theirs, luminance):9.3f} {ours.mean():6.3f} {theirs.mean():7.3f} "
                      f"{luminance.mean():9.3f}")


main()
