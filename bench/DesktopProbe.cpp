// Times what a user sees of the running program on an X desktop, more tightly than polling with
// xdotool can (its --sync looks every half second):
//   desktop_probe shown TITLE SECONDS
//       waits until a window titled exactly TITLE is viewable; prints the wall-clock time it was
//       seen, in milliseconds since the epoch (to compare with a launch time taken by `date`)
//   desktop_probe click-until-gone PID THREAD SECONDS
//       clicks mouse button 1 where the pointer is (XTest), then waits until process PID has no
//       thread named THREAD; prints the milliseconds from the click to then
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct DisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayClose>;

// Windows come and go while we look; a request about one that is gone is no error here.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

std::string TextProperty(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, property, 0, 256, False, AnyPropertyType, &type,
                           &format, &count, &remaining, &data) == Success &&
        data != nullptr) {
        if (format == 8) {
            text.assign(reinterpret_cast<const char*>(data), count);
        }
        XFree(data);
    }
    return text;
}

bool HasViewable(Display* display, Window window, std::string_view title, Atom netWmName) {
    if (TextProperty(display, window, netWmName) == title ||
        TextProperty(display, window, XA_WM_NAME) == title) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) &&
            attributes.map_state == IsViewable) {
            return true;
        }
    }
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count)) {
        return false;
    }
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        found = HasViewable(display, children[i], title, netWmName);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

long long EpochMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Looks again whenever the window manager maps, reparents or lists a window, and every 20 ms in
// case a change happened where no event reaches us.
int WaitShown(Display* display, std::string_view title, std::chrono::seconds limit) {
    const Window root = DefaultRootWindow(display);
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    XSelectInput(display, root, SubstructureNotifyMask | PropertyChangeMask);
    XSync(display, False);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const long long seen = EpochMillis();
        if (HasViewable(display, root, title, netWmName)) {
            std::printf("%lld\n", seen);
            return 0;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        if (XPending(display) == 0) {
            poll(&connection, 1, 20);
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // Frames the window manager makes: their own children's changes matter too.
            if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
                XSelectInput(display, event.xcreatewindow.window, SubstructureNotifyMask);
            }
        }
    }
    std::fprintf(stderr, "desktop_probe: no window '%.*s' shown\n", static_cast<int>(title.size()),
                 title.data());
    return 1;
}

bool HasThread(const std::string& pid, std::string_view name) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string found;
        if (std::getline(comm, found) && found == name) {
            return true;
        }
    }
    return false;
}

int ClickUntilGone(Display* display, const std::string& pid, std::string_view thread,
                   std::chrono::seconds limit) {
    if (!HasThread(pid, thread)) {
        std::fprintf(stderr, "desktop_probe: process %s has no thread '%.*s'\n", pid.c_str(),
                     static_cast<int>(thread.size()), thread.data());
        return 1;
    }
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False); // the server has taken the click and sent it on
    const auto clicked = std::chrono::steady_clock::now();
    while (HasThread(pid, thread)) {
        if (std::chrono::steady_clock::now() - clicked > limit) {
            std::fprintf(stderr, "desktop_probe: the thread is still there\n");
            return 1;
        }
        std::this_thread::sleep_for(200us);
    }
    const std::chrono::duration<double, std::milli> taken =
        std::chrono::steady_clock::now() - clicked;
    std::printf("%.2f\n", taken.count());
    return 0;
}

int Usage() {
    std::fprintf(stderr, "usage: desktop_probe shown TITLE SECONDS\n"
                         "       desktop_probe click-until-gone PID THREAD SECONDS\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    const bool shown = command == "shown" && argc == 4;
    const bool click = command == "click-until-gone" && argc == 5;
    if (!shown && !click) {
        return Usage();
    }
    const std::chrono::seconds limit(std::atoi(argv[argc - 1]));
    const DisplayHandle display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "desktop_probe: no X display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    if (shown) {
        return WaitShown(display.get(), argv[2], limit);
    }
    return ClickUntilGone(display.get(), argv[2], argv[3], limit);
}
