// Frames into a Wayland window without a graphics driver. Wayland has no framebuffer a
// client could draw into, so SDL would make its window surface an OpenGL texture there;
// instead the frame goes into shared-memory buffers of this file (wl_shm, XRGB8888: the
// frame buffer's 0x00RRGGBB words as they are), attached to SDL's own wl_surface with
// damage and a commit: no OpenGL at all, the Wayland sibling of kit_x11_image.cpp.
//
// The kit's Wayland objects live on an event queue of their own: SDL's dispatch never
// runs this file's handlers, and this file's roundtrip never runs SDL's. SDL's event pump
// reads the connection; the compositor's releases wait on that queue until a frame looks.
//
// A buffer is written only once the compositor has released it. They are made once, at
// the window's size (again only when that changes), black where the frame does not cover
// them, and each remembers the rows that changed since it was last written: a frame
// copies those and the ones that changed now. Only the band of rows that differs from
// what the compositor shows is damaged, and a still screen sends nothing.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <climits>
#include <cstring>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

// One the compositor shows and one to write the next frame into; a third for a
// compositor that holds on to the one it showed before until it has drawn the new one.
// A buffer never written costs no memory: its pages are touched only when it is used.
constexpr int bufferCount = 3;

struct Buffer {
    wl_buffer* handle = nullptr;
    std::uint32_t* pixels = nullptr;  // its rows in the shared mapping
    bool held = false;                // attached, and not released by the compositor since
    int staleFirst = 0;               // the frame's rows it does not hold yet (none when
    int staleLast = -1;               // staleFirst > staleLast)
};

wl_display* display = nullptr;
wl_surface* surface = nullptr;
wl_event_queue* queue = nullptr;
wl_shm* shm = nullptr;
const std::uint32_t* framePixels = nullptr;

Buffer buffers[bufferCount];
const Buffer* shown = nullptr;  // committed last: what the compositor shows
void* mapping = MAP_FAILED;
std::size_t mappingSize = 0;
int bufferWidth = 0, bufferHeight = 0;
bool wholeOwed = true;  // a whole frame was asked for and not sent yet

void announced(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    if (!shm && std::strcmp(interface, wl_shm_interface.name) == 0)
        shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}
void withdrawn(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener {announced, withdrawn};

void released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->held = false; }
const wl_buffer_listener bufferListener {released};

void destroyBuffers() {
    for (Buffer& buffer : buffers) {
        if (buffer.handle) wl_buffer_destroy(buffer.handle);
        buffer = Buffer {};
    }
    if (mapping != MAP_FAILED) munmap(mapping, mappingSize);
    mapping = MAP_FAILED;
    mappingSize = 0;
    bufferWidth = bufferHeight = 0;
    shown = nullptr;
}

// The buffers for a window of this size, in one pool; a new file's pages are zero,
// which XRGB8888 reads as black.
bool makeBuffers(int width, int height) {
    destroyBuffers();
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
    const int stride = width * static_cast<int>(sizeof(std::uint32_t));
    const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) * bufferCount;
    int fd = memfd_create("kotarun-frames", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        return false;
    }
    mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED) {
        close(fd);
        return false;
    }
    mappingSize = size;
    // The request carries a duplicate of the descriptor; the buffers keep the pool's memory.
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size));
    close(fd);
    for (int i = 0; i < bufferCount; ++i) {
        Buffer& buffer = buffers[i];
        const std::size_t offset = static_cast<std::size_t>(i) * (size / bufferCount);
        buffer.handle = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(offset), width, height, stride,
                                                  WL_SHM_FORMAT_XRGB8888);
        buffer.pixels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(mapping) + offset);
        buffer.staleFirst = 0;
        buffer.staleLast = kitScreenHeight - 1;
        wl_buffer_add_listener(buffer.handle, &bufferListener, &buffer);
    }
    wl_shm_pool_destroy(pool);
    bufferWidth = width;
    bufferHeight = height;
    return true;
}

// The compositor's releases that have come in. When every buffer is still held, the
// connection is read here too, without waiting (SDL's pump may not have run since).
Buffer* freeBuffer() {
    wl_display_dispatch_queue_pending(display, queue);
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (Buffer& buffer : buffers)
            if (!buffer.held) return &buffer;
        if (attempt > 0) break;
        while (wl_display_prepare_read_queue(display, queue) != 0) wl_display_dispatch_queue_pending(display, queue);
        wl_display_flush(display);
        pollfd connection {wl_display_get_fd(display), POLLIN, 0};
        if (poll(&connection, 1, 0) > 0)
            wl_display_read_events(display);
        else
            wl_display_cancel_read(display);
        wl_display_dispatch_queue_pending(display, queue);
    }
    return nullptr;
}

void widen(int& first, int& last, int addFirst, int addLast) {
    if (addFirst > addLast) return;
    if (first > last) {
        first = addFirst;
        last = addLast;
        return;
    }
    if (addFirst < first) first = addFirst;
    if (addLast > last) last = addLast;
}

}  // namespace

bool kitWaylandBuffersOpen(SDL_Window* window, const std::uint32_t* pixels) {
    kitWaylandBuffersClose();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND || !info.info.wl.display ||
        !info.info.wl.surface)
        return false;
    display = info.info.wl.display;
    surface = info.info.wl.surface;
    queue = wl_display_create_queue(display);
    if (!queue) {
        kitWaylandBuffersClose();
        return false;
    }
    // The registry made on the kit's queue from the start, through a wrapper of the display.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (!wrapper) {
        kitWaylandBuffersClose();
        return false;
    }
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    if (!registry) {
        kitWaylandBuffersClose();
        return false;
    }
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    if (!shm) {
        kitWaylandBuffersClose();
        return false;
    }
    framePixels = pixels;
    wholeOwed = true;
    return true;
}

void kitWaylandBuffersShow(int windowWidth, int windowHeight, bool whole) {
    if (!shm) return;
    if (windowWidth != bufferWidth || windowHeight != bufferHeight) {
        if (!makeBuffers(windowWidth, windowHeight)) return;
        wholeOwed = true;
    }
    whole = whole || wholeOwed || !shown;
    const KitFramePlace at = kitPlaceFrame(bufferWidth, bufferHeight);
    const int columns = bufferWidth - at.x < kitScreenWidth ? bufferWidth - at.x : kitScreenWidth;
    const int rows = bufferHeight - at.y < kitScreenHeight ? bufferHeight - at.y : kitScreenHeight;
    const std::size_t rowBytes = static_cast<std::size_t>(columns) * sizeof(std::uint32_t);
    auto place = [&](const Buffer& buffer, int y) { return buffer.pixels + (at.y + y) * bufferWidth + at.x; };
    auto frameRow = [&](int y) { return framePixels + y * kitScreenWidth; };

    // The band of rows that differs from what the compositor shows.
    int first = 0, last = rows - 1;
    if (!whole) {
        while (first <= last && std::memcmp(frameRow(first), place(*shown, first), rowBytes) == 0) ++first;
        if (first > last) return;
        while (std::memcmp(frameRow(last), place(*shown, last), rowBytes) == 0) --last;
    }
    Buffer* next = freeBuffer();
    if (!next) {  // the compositor still reads them all: the next frame tries again
        wholeOwed = wholeOwed || whole;
        return;
    }
    for (Buffer& buffer : buffers)
        if (&buffer != next) widen(buffer.staleFirst, buffer.staleLast, first, last);
    widen(next->staleFirst, next->staleLast, first, last);
    for (int y = next->staleFirst; y <= next->staleLast && y < rows; ++y)
        std::memcpy(place(*next, y), frameRow(y), rowBytes);
    next->staleFirst = 0;
    next->staleLast = -1;

    wl_surface_attach(surface, next->handle, 0, 0);
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
        if (whole)
            wl_surface_damage_buffer(surface, 0, 0, bufferWidth, bufferHeight);
        else
            wl_surface_damage_buffer(surface, at.x, at.y + first, columns, last - first + 1);
    } else {
        wl_surface_damage(surface, 0, 0, INT32_MAX, INT32_MAX);  // in surface units, which may be scaled
    }
    wl_surface_commit(surface);
    wl_display_flush(display);
    next->held = true;
    shown = next;
    wholeOwed = false;
}

void kitWaylandBuffersClose() {
    destroyBuffers();
    if (shm) wl_shm_destroy(shm);
    if (queue) wl_event_queue_destroy(queue);
    shm = nullptr;
    queue = nullptr;
    display = nullptr;
    surface = nullptr;
    framePixels = nullptr;
}
