// Watches a program start from outside the program, the way a person sees it.
//
//   startup_watch --page-top N --rows X,Y,W,H --rows-picture FILE [--time-out-ms MS] [--dump DIR] -- PROGRAM [ARGS...]
//
// Starts PROGRAM and, every time the X server reports a change on the screen
// (XDamage on the root window), grabs the program's window (XShm) and prints
// one JSON line per grab:
//   {"ms": 812.4, "window": true, "page": true, "rows": 0.9931}
// "ms" counts from just before the program was started; "window": the
// window's client area shows something besides the empty screen; "page": the
// part of it from row N down (the web view under the menu bar) is no longer
// one flat colour; "rows": the share of pixels of the region X,Y,W,H (in the
// client area) that equal FILE, the region's picture once the program has
// settled (raw RGB, W × H × 3 bytes, rows top to bottom).
// It stops once "rows" reaches 0.99 or the time-out passes (default 20 s),
// prints {"end": "rows"}, {"end": "time-out"} or how the program ended
// before, and ends the program. What the program writes goes to standard
// error. With --dump, every grab is also saved in DIR as <ms>.ppm, to look at
// what each figure saw.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double k_rows_done = 0.99;
// A pixel counts as equal to the picture when no channel differs by more than this.
constexpr int k_channel_tolerance = 8;

double now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Options {
    int page_top = 0;
    Rect rows;
    std::vector<unsigned char> rows_picture;
    double time_out_ms = 20000;
    std::string dump_dir;
    std::vector<char*> program;
};

[[noreturn]] void die(const std::string& text) {
    std::fprintf(stderr, "startup_watch: %s\n", text.c_str());
    std::exit(2);
}

Options read_options(int argc, char** argv) {
    Options options;
    std::string picture_path;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") break;
        if (i + 1 >= argc) die("'" + arg + "' needs a value");
        std::string value = argv[++i];
        if (arg == "--page-top") {
            options.page_top = std::atoi(value.c_str());
        } else if (arg == "--rows") {
            if (std::sscanf(value.c_str(), "%d,%d,%d,%d", &options.rows.x, &options.rows.y, &options.rows.width, &options.rows.height) != 4)
                die("--rows wants X,Y,W,H");
        } else if (arg == "--rows-picture") {
            picture_path = value;
        } else if (arg == "--dump") {
            options.dump_dir = value;
        } else if (arg == "--time-out-ms") {
            options.time_out_ms = std::atof(value.c_str());
        } else {
            die("unknown option '" + arg + "'");
        }
    }
    for (++i; i < argc; ++i) options.program.push_back(argv[i]);
    if (options.program.empty()) die("no program to start");
    if (options.rows.width <= 0 || options.rows.height <= 0) die("--rows is empty");
    std::ifstream in(picture_path, std::ios::binary);
    options.rows_picture.assign(std::istreambuf_iterator<char>(in), {});
    if (options.rows_picture.size() != static_cast<std::size_t>(options.rows.width) * options.rows.height * 3)
        die("'" + picture_path + "' is not a " + std::to_string(options.rows.width) + " x " + std::to_string(options.rows.height) + " RGB picture");
    options.program.push_back(nullptr);
    return options;
}

std::optional<long> window_pid(Display* display, Window window) {
    static const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) != Success || !data)
        return std::nullopt;
    std::optional<long> pid;
    if (format == 32 && count == 1) pid = *reinterpret_cast<long*>(data);
    XFree(data);
    return pid;
}

// The program's shown top-level window: a viewable window of its process, below the window manager's frame.
std::optional<Window> find_window(Display* display, Window parent, long pid, int depth) {
    Window root, up, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        if (attributes.c_class == InputOutput && attributes.width >= 100 && window_pid(display, children[i]) == pid)
            found = children[i];
        else if (depth > 0)
            found = find_window(display, children[i], pid, depth - 1);
    }
    if (children) XFree(children);
    return found;
}

// Grabs of one screen area through shared memory.
class Grabber {
public:
    Grabber(Display* display, Rect area) : m_display(display), m_area(area) {
        int screen = DefaultScreen(display);
        m_image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, nullptr, &m_shm,
                                  area.width, area.height);
        if (!m_image) die("cannot make a shared-memory image");
        m_shm.shmid = shmget(IPC_PRIVATE, m_image->bytes_per_line * m_image->height, IPC_CREAT | 0600);
        if (m_shm.shmid < 0) die("cannot get shared memory");
        m_shm.shmaddr = m_image->data = static_cast<char*>(shmat(m_shm.shmid, nullptr, 0));
        m_shm.readOnly = False;
        if (!XShmAttach(display, &m_shm)) die("cannot attach shared memory");
        XSync(display, False);
        shmctl(m_shm.shmid, IPC_RMID, nullptr);
    }
    ~Grabber() {
        XShmDetach(m_display, &m_shm);
        XDestroyImage(m_image);
        shmdt(m_shm.shmaddr);
    }
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

    bool grab() { return XShmGetImage(m_display, DefaultRootWindow(m_display), m_image, m_area.x, m_area.y, AllPlanes); }
    const Rect& area() const { return m_area; }
    void save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << m_area.width << " " << m_area.height << "\n255\n";
        for (int y = 0; y < m_area.height; ++y)
            for (int x = 0; x < m_area.width; ++x) {
                const unsigned long p = pixel(x, y);
                const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
                out.write(rgb, 3);
            }
    }
    unsigned long pixel(int x, int y) const {
        if (m_image->bits_per_pixel == 32)
            return *reinterpret_cast<const std::uint32_t*>(m_image->data + static_cast<std::size_t>(y) * m_image->bytes_per_line + x * 4) & 0xffffff;
        return XGetPixel(m_image, x, y) & 0xffffff;
    }

private:
    Display* m_display;
    Rect m_area;
    XImage* m_image = nullptr;
    XShmSegmentInfo m_shm{};
};

struct Frame {
    bool window = false;
    bool page = false;
    double rows = 0;
};

// `grabber` holds the client area clipped to the screen; `offset` is where that clip starts in the client area.
Frame look(const Grabber& grabber, int offset_x, int offset_y, const Options& options, unsigned long empty) {
    Frame frame;
    const Rect& area = grabber.area();
    const int page_top = std::max(0, options.page_top - offset_y);
    std::optional<unsigned long> page_colour;
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const unsigned long p = grabber.pixel(x, y);
            if (p != empty) frame.window = true;
            if (y >= page_top) {
                if (!page_colour) page_colour = p;
                else if (p != *page_colour) frame.page = true;
            }
        }
        if (frame.window && frame.page) break;
    }
    long equal = 0;
    const Rect& rows = options.rows;
    for (int y = 0; y < rows.height; ++y) {
        for (int x = 0; x < rows.width; ++x) {
            const int gx = rows.x + x - offset_x, gy = rows.y + y - offset_y;
            if (gx < 0 || gy < 0 || gx >= area.width || gy >= area.height) continue;
            const unsigned long p = grabber.pixel(gx, gy);
            const unsigned char* want = &options.rows_picture[(static_cast<std::size_t>(y) * rows.width + x) * 3];
            if (std::abs(static_cast<int>((p >> 16) & 0xff) - want[0]) <= k_channel_tolerance &&
                std::abs(static_cast<int>((p >> 8) & 0xff) - want[1]) <= k_channel_tolerance &&
                std::abs(static_cast<int>(p & 0xff) - want[2]) <= k_channel_tolerance)
                ++equal;
        }
    }
    frame.rows = static_cast<double>(equal) / (static_cast<double>(rows.width) * rows.height);
    return frame;
}

int x_error(Display*, XErrorEvent*) { return 0; }  // a window that went away between two calls

}  // namespace

int main(int argc, char** argv) {
    const Options options = read_options(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    if (!display) die("cannot open the display");
    XSetErrorHandler(x_error);
    int damage_event, damage_error, shm_major, shm_minor;
    Bool shm_pixmaps;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error)) die("the X server has no DAMAGE extension");
    if (!XShmQueryVersion(display, &shm_major, &shm_minor, &shm_pixmaps)) die("the X server has no MIT-SHM extension");

    // An empty screen of one known colour, so the window's first drawing shows against it.
    const Window root = DefaultRootWindow(display);
    const unsigned long empty = 0;
    XSetWindowBackground(display, root, empty);
    XClearWindow(display, root);
    XDamageCreate(display, root, XDamageReportNonEmpty);
    XSync(display, False);

    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    const double start = now_ms();
    const pid_t pid = fork();
    if (pid < 0) die("cannot start the program");
    if (pid == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // this tool's output is its own lines only
        execvp(options.program[0], options.program.data());
        std::perror("startup_watch: exec");
        _exit(127);
    }

    // The wall-clock time of the start, to line the figures up with what the program logs.
    std::printf("{\"started_epoch_ms\": %.1f}\n", wall.tv_sec * 1e3 + wall.tv_nsec / 1e6);
    std::fflush(stdout);
    std::optional<Window> window;
    std::optional<Grabber> grabber;
    int offset_x = 0, offset_y = 0;
    const char* end = "time-out";
    bool ended = false;
    std::string ended_how;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    for (;;) {
        const double waited = now_ms() - start;
        if (waited > options.time_out_ms) break;
        if (int status = 0; waitpid(pid, &status, WNOHANG) == pid) {
            ended_how = WIFSIGNALED(status) ? "program ended by signal " + std::to_string(WTERMSIG(status))
                                            : "program ended with status " + std::to_string(WEXITSTATUS(status));
            end = ended_how.c_str();
            ended = true;
            break;
        }
        if (!XPending(display)) {
            poll(&connection, 1, 50);
            if (!XPending(display)) continue;
        }
        bool damaged = false;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damage_event + XDamageNotify) {
                damaged = true;
                XDamageSubtract(display, reinterpret_cast<XDamageNotifyEvent*>(&event)->damage, None, None);
            }
        }
        if (!damaged) continue;
        const double at = now_ms() - start;
        if (!window) {
            window = find_window(display, root, pid, 3);
            if (!window) continue;
        }
        XWindowAttributes attributes;
        Window child;
        int x, y;
        if (!XGetWindowAttributes(display, *window, &attributes) || !XTranslateCoordinates(display, *window, root, 0, 0, &x, &y, &child))
            continue;
        // The part of the client area on the screen.
        const int screen_width = DisplayWidth(display, DefaultScreen(display)), screen_height = DisplayHeight(display, DefaultScreen(display));
        Rect clip{std::max(x, 0), std::max(y, 0), 0, 0};
        clip.width = std::min(x + attributes.width, screen_width) - clip.x;
        clip.height = std::min(y + attributes.height, screen_height) - clip.y;
        if (clip.width <= 0 || clip.height <= 0) continue;
        if (!grabber || std::memcmp(&grabber->area(), &clip, sizeof clip) != 0) grabber.emplace(display, clip);
        offset_x = clip.x - x;
        offset_y = clip.y - y;
        if (!grabber->grab()) continue;
        const Frame frame = look(*grabber, offset_x, offset_y, options, empty);
        if (!options.dump_dir.empty()) grabber->save(options.dump_dir + "/" + std::to_string(static_cast<long>(at)) + ".ppm");
        std::printf("{\"ms\": %.1f, \"window\": %s, \"page\": %s, \"rows\": %.4f}\n", at, frame.window ? "true" : "false",
                    frame.page ? "true" : "false", frame.rows);
        std::fflush(stdout);
        if (frame.rows >= k_rows_done) {
            end = "rows";
            break;
        }
    }
    std::printf("{\"end\": \"%s\"}\n", end);
    std::fflush(stdout);
    if (!ended) {
        kill(pid, SIGTERM);
        for (int i = 0; i < 100 && !ended; ++i) {
            ended = waitpid(pid, nullptr, WNOHANG) == pid;
            if (!ended) usleep(50 * 1000);
        }
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    grabber.reset();
    XCloseDisplay(display);
    return 0;
}
