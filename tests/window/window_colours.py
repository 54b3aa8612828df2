#!/usr/bin/env python3
"""The colours a window shows on the screen (libX11 through ctypes): its pixels looked up
in its visual and colour map, as the display hardware does.

  window_colours.py WINDOW class
      Prints the window's visual class (TrueColor, DirectColor, ...) and depth.
  window_colours.py WINDOW colours R,G,B...
      For each 8-bit colour: how the screen shows it in that window, each channel rounded
      to the visual's bits for it and then looked up in the colour map.
  window_colours.py WINDOW pixels X,Y=R,G,B...
      For each pixel of the window: how the screen shows it, looked up so.
  window_colours.py WINDOW raw X,Y...
      Prints each pixel of the window as the server holds it, in hex (alpha included).
colours and pixels print one line each, "R,G,B shows as R,G,B", and exit 1 when a
channel is off by more than its rounding allows (half a step of its width). For
true-colour and direct-colour visuals. Exits 2 when the window cannot be read.
"""
import ctypes
import sys

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")


class Visual(ctypes.Structure):
    _fields_ = [("ext_data", ctypes.c_void_p), ("visualid", ctypes.c_ulong), ("c_class", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("bits_per_rgb", ctypes.c_int), ("map_entries", ctypes.c_int)]


class WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.POINTER(Visual)),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class Colour(ctypes.Structure):
    _fields_ = [("pixel", ctypes.c_ulong), ("red", ctypes.c_ushort), ("green", ctypes.c_ushort),
                ("blue", ctypes.c_ushort), ("flags", ctypes.c_char), ("pad", ctypes.c_char)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(WindowAttributes)]
x11.XQueryColors.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Colour), ctypes.c_int]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

CLASSES = ["StaticGray", "GrayScale", "StaticColor", "PseudoColor", "TrueColor", "DirectColor"]
ALL_PLANES = (1 << 64) - 1
Z_PIXMAP = 2

display = x11.XOpenDisplay(None)
if not display:
    print("cannot open the display", file=sys.stderr)
    sys.exit(2)
window = int(sys.argv[1], 0)
attributes = WindowAttributes()
if not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
    sys.exit(2)
visual = attributes.visual.contents
masks = (visual.red_mask, visual.green_mask, visual.blue_mask)


def shift_of(mask):
    return (mask & -mask).bit_length() - 1


def shown(pixel):
    """The colour the colour map gives the pixel, as "R,G,B" of 8 bits each."""
    colour = Colour(pixel=pixel)
    x11.XQueryColors(display, attributes.colormap, ctypes.byref(colour), 1)
    return "%d,%d,%d" % (colour.red >> 8, colour.green >> 8, colour.blue >> 8)


def raw(x, y):
    image = x11.XGetImage(display, window, x, y, 1, 1, ALL_PLANES, Z_PIXMAP)
    if not image:
        sys.exit(2)
    pixel = x11.XGetPixel(image, 0, 0)
    x11.XDestroyImage(image)
    return pixel


def close(wanted, got):
    """Each channel within half a step of the visual's bits for it."""
    return all(abs(w - g) * (mask >> shift_of(mask)) <= 255 / 2 + 0.5
               for w, g, mask in zip(wanted, got, masks))


def report(wanted, got_text):
    got = [int(v) for v in got_text.split(",")]
    ok = close(wanted, got)
    print("%s shows as %s%s" % (",".join(map(str, wanted)), got_text, "" if ok else "  WRONG"))
    return ok


what = sys.argv[2]
right = True
if what == "class":
    print(CLASSES[visual.c_class], attributes.depth)
elif what == "colours":
    for text in sys.argv[3:]:
        wanted = [int(v) for v in text.split(",")]
        pixel = 0
        for value, mask in zip(wanted, masks):
            pixel |= (value * (mask >> shift_of(mask)) + 127) // 255 << shift_of(mask)
        right = report(wanted, shown(pixel)) and right
elif what == "pixels":
    for text in sys.argv[3:]:
        place, colour = text.split("=")
        x, y = [int(v) for v in place.split(",")]
        right = report([int(v) for v in colour.split(",")], shown(raw(x, y))) and right
elif what == "raw":
    for text in sys.argv[3:]:
        x, y = [int(v) for v in text.split(",")]
        print("%x" % raw(x, y))
x11.XCloseDisplay(display)
sys.exit(0 if right else 1)
