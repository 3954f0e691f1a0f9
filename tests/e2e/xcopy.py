#!/usr/bin/env python3
"""Copies to the X clipboard in several formats at once, as a browser or a
word processor does (xclip offers only one). Runs until another program takes
the clipboard, answering every request meanwhile.

    xcopy.py [--late SECONDS] TARGET=FILE [TARGET=FILE ...]

Example: xcopy.py UTF8_STRING=a.txt text/html=a.html
With --late the first request for content is answered that many seconds
late, as a program busy at the moment of the copy answers.
Prints "ready" on stdout once it owns the clipboard."""

import ctypes
import ctypes.util
import sys
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

Atom = ctypes.c_ulong
Window = ctypes.c_ulong


class XSelectionRequestEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", Window), ("requestor", Window),
                ("selection", Atom), ("target", Atom), ("property", Atom),
                ("time", ctypes.c_ulong)]


class XSelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", Window), ("selection", Atom),
                ("target", Atom), ("property", Atom), ("time", ctypes.c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xselectionrequest", XSelectionRequestEvent),
                ("xselection", XSelectionEvent), ("pad", ctypes.c_long * 24)]


SELECTION_CLEAR, SELECTION_REQUEST, SELECTION_NOTIFY = 29, 30, 31
PROP_MODE_REPLACE = 0
XA_ATOM = 4

x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCreateSimpleWindow.restype = Window
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, Window] + [ctypes.c_int] * 2 + \
    [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
x11.XInternAtom.restype = Atom
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, Atom, Window, ctypes.c_ulong]
x11.XGetSelectionOwner.restype = Window
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, Atom]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
x11.XChangeProperty.argtypes = [ctypes.c_void_p, Window, Atom, Atom, ctypes.c_int, ctypes.c_int,
                                ctypes.c_void_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long,
                           ctypes.POINTER(XEvent)]
x11.XFlush.argtypes = [ctypes.c_void_p]


def main(args):
    late = 0.0
    if args[:1] == ["--late"]:
        late, args = float(args[1]), args[2:]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
    atom = lambda name: x11.XInternAtom(display, name.encode(), 0)
    offers = {}
    for arg in args:
        target, path = arg.rsplit("=", 1)
        with open(path, "rb") as f:
            offers[atom(target)] = f.read()
    clipboard, targets_atom = atom("CLIPBOARD"), atom("TARGETS")

    x11.XSetSelectionOwner(display, clipboard, window, 0)
    if x11.XGetSelectionOwner(display, clipboard) != window:
        sys.exit("cannot own the clipboard")
    x11.XFlush(display)
    print("ready", flush=True)

    event = XEvent()
    while True:
        x11.XNextEvent(display, ctypes.byref(event))
        if event.type == SELECTION_CLEAR:
            return
        if event.type != SELECTION_REQUEST:
            continue
        req = event.xselectionrequest
        prop = req.property or req.target
        if req.target == targets_atom:
            atoms = (Atom * (len(offers) + 1))(targets_atom, *offers.keys())
            x11.XChangeProperty(display, req.requestor, prop, XA_ATOM, 32, PROP_MODE_REPLACE,
                                atoms, len(atoms))
        elif req.target in offers:
            time.sleep(late)
            late = 0.0
            data = offers[req.target]
            x11.XChangeProperty(display, req.requestor, prop, req.target, 8, PROP_MODE_REPLACE,
                                data, len(data))
        else:
            prop = 0  # refused
        reply = XEvent()
        reply.xselection.type = SELECTION_NOTIFY
        reply.xselection.requestor = req.requestor
        reply.xselection.selection = req.selection
        reply.xselection.target = req.target
        reply.xselection.property = prop
        reply.xselection.time = req.time
        x11.XSendEvent(display, req.requestor, 0, 0, ctypes.byref(reply))
        x11.XFlush(display)


if __name__ == "__main__":
    main(sys.argv[1:])
