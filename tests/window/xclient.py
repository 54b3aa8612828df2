#!/usr/bin/env python3
"""Another X client beside the program under test (libX11 through ctypes).

  xclient.py cover X Y WIDTH HEIGHT
      Opens a window of its own at root position (X, Y) that takes button presses, as any
      program's window does, prints its id once it is mapped and runs until it is killed.
  xclient.py ping WINDOW COUNT SECONDS
      Sends the window _NET_WM_PING COUNT times, each after the answer to the one before,
      within SECONDS in all; exits 0 when all were answered. An SDL program answers from
      its event pump, so each answer means one more pass of its loop has begun: after
      three, a pass that took events from the queue after the ping was sent has ended,
      and the pass after it has read the pointer.
  xclient.py close WINDOW
      Sends the window WM_DELETE_WINDOW, the message a window manager's close button sends.
"""
import ctypes
import select
import sys
import time

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

CLIENT_MESSAGE = 33
MAP_NOTIFY = 19
STRUCTURE_NOTIFY_MASK = 1 << 17
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
BUTTON_PRESS_MASK = 1 << 2
BUTTON_RELEASE_MASK = 1 << 3
CW_BACK_PIXEL = 1 << 1
CW_OVERRIDE_REDIRECT = 1 << 9
CW_EVENT_MASK = 1 << 11
INPUT_OUTPUT = 1


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


class SetWindowAttributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("cursor", ctypes.c_ulong)]


x11.XCreateWindow.restype = ctypes.c_ulong
x11.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_void_p, ctypes.c_ulong,
                              ctypes.POINTER(SetWindowAttributes)]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.POINTER(XEvent)]


def open_display():
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    return display


def next_event(display, deadline):
    """The next event, or None once the deadline (time.monotonic()) has passed."""
    event = XEvent()
    while not x11.XPending(display):
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        select.select([x11.XConnectionNumber(display)], [], [], left)
    x11.XNextEvent(display, ctypes.byref(event))
    return event


def cover(x, y, width, height):
    display = open_display()
    attributes = SetWindowAttributes()
    attributes.background_pixel = 0x806020  # a brown no screen of the game shows
    attributes.override_redirect = 1        # exactly where asked, whatever manages windows
    attributes.event_mask = BUTTON_PRESS_MASK | BUTTON_RELEASE_MASK | STRUCTURE_NOTIFY_MASK
    window = x11.XCreateWindow(display, x11.XDefaultRootWindow(display), x, y, width, height, 0, 0,
                               INPUT_OUTPUT, None,
                               CW_BACK_PIXEL | CW_OVERRIDE_REDIRECT | CW_EVENT_MASK,
                               ctypes.byref(attributes))
    x11.XMapRaised(display, window)
    x11.XFlush(display)
    while True:
        event = next_event(display, time.monotonic() + 30)
        if event is None:
            sys.exit("the covering window was never mapped")
        if event.type == MAP_NOTIFY:
            break
    print(window, flush=True)
    while True:  # take its events, as a program does, until killed
        next_event(display, time.monotonic() + 3600)


def send_protocol_message(display, window, protocol, *values):
    """A WM_PROTOCOLS client message, as a window manager sends it."""
    event = XEvent()
    event.xclient.type = CLIENT_MESSAGE
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, protocol, 0)
    for index, value in enumerate(values, start=1):
        event.xclient.data[index] = value
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)


def close(window):
    display = open_display()
    send_protocol_message(display, window, b"WM_DELETE_WINDOW", 0)  # 0: CurrentTime
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)


def ping(window, count, seconds):
    display = open_display()
    root = x11.XDefaultRootWindow(display)
    protocols = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    net_wm_ping = x11.XInternAtom(display, b"_NET_WM_PING", 0)
    x11.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)  # where the answers go
    deadline = time.monotonic() + seconds
    for stamp in range(1, count + 1):
        send_protocol_message(display, window, b"_NET_WM_PING", stamp, window)
        while True:
            answer = next_event(display, deadline)
            if answer is None:
                sys.exit(f"ping {stamp} of {count} was not answered within {seconds} s")
            message = answer.xclient
            if (answer.type == CLIENT_MESSAGE and message.message_type == protocols
                    and message.data[0] == net_wm_ping and message.data[1] == stamp):
                break
    x11.XCloseDisplay(display)


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "cover" and len(sys.argv) == 6:
        cover(*(int(value) for value in sys.argv[2:6]))
    elif command == "close" and len(sys.argv) == 3:
        close(int(sys.argv[2]))
    elif command == "ping" and len(sys.argv) == 5:
        ping(int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
