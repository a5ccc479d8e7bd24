// A window that another client draws into, as a screensaver daemon's or its settings'
// preview is: made and mapped here at the size asked, never drawn on by this client. Writes
// its id (decimal) and a line break, then follows lines on standard input: "resize W H",
// "destroy"; ends at the end of the input. With a third argument, "white", the window is
// white instead (the server paints it), to cover another one and leave it to be redrawn.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    int width = 640, height = 480;
    const bool white = argc == 4 && std::strcmp(argv[3], "white") == 0;
    if (argc >= 3) {
        std::sscanf(argv[1], "%d", &width);
        std::sscanf(argv[2], "%d", &height);
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window-holder: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes;
    attributes.background_pixmap = None;  // exposures leave what the other client drew
    attributes.background_pixel = WhitePixel(display, screen);
    attributes.override_redirect = True;  // placed as asked, with or without a window manager
    const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, unsigned(width),
                                        unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        (white ? CWBackPixel : CWBackPixmap) | CWOverrideRedirect, &attributes);
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("%lu\n", window);
    std::fflush(stdout);
    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::sscanf(line, "resize %d %d", &width, &height) == 2)
            XResizeWindow(display, window, unsigned(width), unsigned(height));
        else if (std::strncmp(line, "destroy", 7) == 0)
            XDestroyWindow(display, window);
        XSync(display, False);
        std::printf("done\n");
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
