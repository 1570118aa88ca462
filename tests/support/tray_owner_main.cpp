// Tells whether a tray host runs on the X display: prints the window that owns the selection
// _NET_SYSTEM_TRAY_S<screen> (freedesktop System Tray Protocol) and exits 0, or exits 1 while none owns it.
// The desktop rig polls it, because a tray host's window exists a moment before it takes the selection,
// and an icon added in that moment finds no tray.
#include <X11/Xlib.h>
#include <cstdio>
#include <string>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "posterak-tray-owner: cannot open the X display\n");
        return 2;
    }
    const std::string selectionName = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, selectionName.c_str(), False);
    const Window owner = XGetSelectionOwner(display, selection);
    XCloseDisplay(display);
    if (owner == None) {
        return 1;
    }
    std::printf("0x%lx\n", owner);
    return 0;
}
