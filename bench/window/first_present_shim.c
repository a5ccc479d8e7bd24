/* Preloaded into a program by bench/window/first_present.py: writes to the error output, once,
 * how long after FIRST_PRESENT_EXEC_NS (CLOCK_MONOTONIC, taken just before the exec) the first
 * picture went to the display, by whichever call the window's drawing path makes. A benchmark
 * helper only; nothing of the programs links it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static void mark(const char* call) {
    static int done = 0;
    if (done) return;
    done = 1;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* start = getenv("FIRST_PRESENT_EXEC_NS");
    const double ns = (double)now.tv_sec * 1e9 + (double)now.tv_nsec - (start ? atof(start) : 0.0);
    fprintf(stderr, "first present: %.2f ms after exec (%s)\n", ns / 1e6, call);
}

int SDL_UpdateWindowSurface(void* window) {
    mark("SDL_UpdateWindowSurface");
    int (*real)(void*);
    *(void**)(&real) = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    return real(window);
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
    mark("SDL_UpdateWindowSurfaceRects");
    int (*real)(void*, const void*, int);
    *(void**)(&real) = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    return real(window, rects, count);
}

void SDL_RenderPresent(void* renderer) {
    mark("SDL_RenderPresent");
    void (*real)(void*);
    *(void**)(&real) = dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
}

void SDL_GL_SwapWindow(void* window) {
    mark("SDL_GL_SwapWindow");
    void (*real)(void*);
    *(void**)(&real) = dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
}

int XPutImage(void* display, unsigned long drawable, void* gc, void* image, int sx, int sy, int dx, int dy,
              unsigned width, unsigned height) {
    mark("XPutImage");
    int (*real)(void*, unsigned long, void*, void*, int, int, int, int, unsigned, unsigned);
    *(void**)(&real) = dlsym(RTLD_NEXT, "XPutImage");
    return real(display, drawable, gc, image, sx, sy, dx, dy, width, height);
}

int XShmPutImage(void* display, unsigned long drawable, void* gc, void* image, int sx, int sy, int dx, int dy,
                 unsigned width, unsigned height, int send_event) {
    mark("XShmPutImage");
    int (*real)(void*, unsigned long, void*, void*, int, int, int, int, unsigned, unsigned, int);
    *(void**)(&real) = dlsym(RTLD_NEXT, "XShmPutImage");
    return real(display, drawable, gc, image, sx, sy, dx, dy, width, height, send_event);
}
