"""Reads an animated GIF with Pillow, as an independent decoder: prints its
size, frame count, loop count and every frame's duration, and whether the
last frame, composited as a viewer shows it, is the given PNG (its rows
doubled when the GIF is twice as high).

    read_gif_with_pillow.py ANIMATION.gif PICTURE.png
"""
import sys

from PIL import Image, ImageSequence

gif = Image.open(sys.argv[1])
durations = [frame.info.get("duration", -1) for frame in ImageSequence.Iterator(gif)]
print("size", *gif.size)
print("frames", gif.n_frames)
print("loop", gif.info.get("loop", -1))
print("durations", *durations)
gif.seek(gif.n_frames - 1)
last = gif.convert("RGB")
png = Image.open(sys.argv[2]).convert("RGB")
if png.size != last.size:
    png = png.resize(last.size, Image.NEAREST)
print("last_is_picture", int(last.tobytes() == png.tobytes()))
