// The kit's mouse on a real X server (run by with-xvfb), driven through XTest by another
// client, as a user's hand would: which presses are ours, taps between two frames, clicks
// across changes of the focus, a release the window never hears of, and the pointer while
// another client grabs it.
// run also on another SDL
#include <gtest/gtest.h>  // ahead of Xlib, whose None macro it would trip over
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>

#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

struct Reading {
    int x, y, buttons;
};

// XTest, from the library xdotool uses too; loaded at run time, since the test programs
// link only what the kit links.
struct FakeInput {
    decltype(&XTestFakeMotionEvent) motion = nullptr;
    decltype(&XTestFakeButtonEvent) button = nullptr;
};

FakeInput loadFakeInput() {
    void* library = dlopen("libXtst.so.6", RTLD_NOW);
    if (!library) return {};
    return {reinterpret_cast<decltype(&XTestFakeMotionEvent)>(dlsym(library, "XTestFakeMotionEvent")),
            reinterpret_cast<decltype(&XTestFakeButtonEvent)>(dlsym(library, "XTestFakeButtonEvent"))};
}

class Pointer : public testing::Test {
protected:
    static void SetUpTestSuite() {
        kitSetWindowTitle("kotarun pointer test");
        ASSERT_EQ(kitInit(), 0);
        fake = loadFakeInput();
        ASSERT_TRUE(fake.motion && fake.button) << "no XTest library";
        hand = XOpenDisplay(nullptr);
        ASSERT_NE(hand, nullptr);
        XSelectInput(hand, DefaultRootWindow(hand), SubstructureNotifyMask);  // where pings are answered
        for (int i = 0; i < 10; ++i) frame();  // the first frame is out; the kit's own connection opens
    }
    static void TearDownTestSuite() {
        if (hand) XCloseDisplay(hand);
        hand = nullptr;
        kitShutdown();
    }
    void TearDown() override {
        // Every test leaves the buttons up and the pointer grabbed by nobody.
        XUngrabPointer(hand, CurrentTime);
        for (unsigned int button : {1u, 3u}) fake.button(hand, button, False, CurrentTime);
        passFrames();
    }

    // One pass of a game's loop: pump, read the mouse as the game does, present.
    static Reading frame() {
        kitProcessMessages();
        Reading reading {};
        kitGetMousePosition(&reading.x, &reading.y);
        reading.buttons = kitGetMouseButtons();
        kitPresent();
        return reading;
    }

    static ::Window ourWindow() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        return SDL_GetWindowWMInfo(kitWindow(), &info) ? info.info.x11.window : 0;
    }

    // Frames until our window has taken from its queue all the hand sent before, and one
    // frame more that reads the pointer after it: the readings of those frames. The
    // window's answer to a ping comes from SDL's event pump, in the order of its events.
    static std::vector<Reading> passFrames() {
        XEvent ping {};
        ping.xclient.type = ClientMessage;
        ping.xclient.window = ourWindow();
        ping.xclient.message_type = XInternAtom(hand, "WM_PROTOCOLS", False);
        ping.xclient.format = 32;
        ping.xclient.data.l[0] = static_cast<long>(XInternAtom(hand, "_NET_WM_PING", False));
        ping.xclient.data.l[1] = ++pings;
        ping.xclient.data.l[2] = static_cast<long>(ourWindow());
        XSendEvent(hand, ourWindow(), False, NoEventMask, &ping);
        XSync(hand, False);
        std::vector<Reading> readings;
        bool answered = false;
        for (int i = 0; i < 600 && !answered; ++i) {
            readings.push_back(frame());
            XEvent event;
            while (!answered && XCheckTypedEvent(hand, ClientMessage, &event))
                answered = event.xclient.data.l[1] == pings;
        }
        EXPECT_TRUE(answered) << "the window never answered a ping";
        readings.push_back(frame());
        return readings;
    }

    // Where our window's pixel (x, y) lies on the screen.
    static void toScreen(int x, int y, int& screenX, int& screenY) {
        ::Window child;
        XTranslateCoordinates(hand, ourWindow(), DefaultRootWindow(hand), x, y, &screenX, &screenY, &child);
    }

    static void moveTo(int x, int y) {
        int screenX = 0, screenY = 0;
        toScreen(x, y, screenX, screenY);
        fake.motion(hand, DefaultScreen(hand), screenX, screenY, CurrentTime);
        XFlush(hand);
    }

    static void button(unsigned int which, bool down) {
        fake.button(hand, which, down, CurrentTime);
        XFlush(hand);
    }

    // Another program's window at our window's pixels [x, x + width) x [y, y + height),
    // taking presses as any program's window does.
    static ::Window openCover(int x, int y, int width, int height) {
        int screenX = 0, screenY = 0;
        toScreen(x, y, screenX, screenY);
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        attributes.event_mask = ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
        ::Window cover = XCreateWindow(hand, DefaultRootWindow(hand), screenX, screenY, width, height, 0,
                                       CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(hand, cover);
        XEvent event;
        XWindowEvent(hand, cover, StructureNotifyMask, &event);  // mapped
        return cover;
    }

    static int held(const std::vector<Reading>& readings, int bit) {
        int count = 0;
        for (const Reading& reading : readings) count += (reading.buttons & bit) != 0;
        return count;
    }

    static FakeInput fake;
    static Display* hand;  // the other client that moves the pointer and presses
    static long pings;
};

FakeInput Pointer::fake;
Display* Pointer::hand = nullptr;
long Pointer::pings = 0;

TEST_F(Pointer, APressOnAnotherWindowOverOursIsNotOurs) {
    ::Window cover = openCover(100, 100, 200, 100);
    moveTo(150, 150);
    button(1, true);
    moveTo(160, 150);  // a move while held, over the other window
    std::vector<Reading> readings = passFrames();
    EXPECT_EQ(readings.back().x, 160);
    EXPECT_EQ(readings.back().y, 150);
    EXPECT_EQ(held(readings, 1), 0) << "a press on the other window was read as ours";
    button(1, false);
    moveTo(170, 150);
    readings = passFrames();
    EXPECT_EQ(held(readings, 1), 0);

    // Beside the other window, the press is ours again.
    moveTo(350, 150);
    button(1, true);
    readings = passFrames();
    EXPECT_EQ(readings.back().buttons, 1);
    button(1, false);
    readings = passFrames();
    EXPECT_EQ(readings.back().buttons, 0);
    XDestroyWindow(hand, cover);
}

TEST_F(Pointer, OurPressIsHeldUntilItsReleaseOutsideTheWindow) {
    moveTo(200, 100);
    button(1, true);
    EXPECT_EQ(passFrames().back().buttons, 1);
    moveTo(800, -50);
    std::vector<Reading> readings = passFrames();
    EXPECT_EQ(readings.back().x, 800);
    EXPECT_EQ(readings.back().y, -50);
    EXPECT_EQ(readings.back().buttons, 1);
    button(1, false);
    EXPECT_EQ(passFrames().back().buttons, 0) << "the release outside the window was not read";
}

TEST_F(Pointer, ATapBetweenTwoFramesReadsHeldOnceThenUp) {
    moveTo(320, 240);
    passFrames();
    struct Case {
        unsigned int button;
        int bit;
    };
    for (Case c : {Case {1, 1}, Case {3, 2}}) {
        for (int tap = 0; tap < 10; ++tap) {
            fake.button(hand, c.button, True, CurrentTime);  // press and release sent together
            fake.button(hand, c.button, False, CurrentTime);
            XFlush(hand);
            std::vector<Reading> readings = passFrames();
            for (int i = 0; i < 3; ++i) readings.push_back(frame());  // no event comes now
            EXPECT_EQ(held(readings, c.bit), 1) << "button " << c.button << ", tap " << tap;
            EXPECT_EQ(readings.back().buttons, 0);
        }
    }
}

// A click acts where it was made: the pointer moving on before the next frame does not
// take the press or the release with it.
TEST_F(Pointer, AChangeOfTheButtonsIsReadWhereItWasMade) {
    struct Case {
        const char* what;
        unsigned int button;
        int bit;
        int pressX, pressY;      // in the window
        int releaseX, releaseY;  // inside or out
        int thenX, thenY;        // where the pointer goes next, all before a frame
    };
    const Case cases[] = {
        {"a tap, then a move", 1, 1, 122, 312, 122, 312, 540, 312},
        {"a tap of the right button, then a move", 3, 2, 300, 100, 300, 100, 20, 400},
        {"a press, a move out, the release there, a move on", 1, 1, 200, 100, 800, -50, 700, 300},
        {"a press, the release at the left edge, a move on", 1, 1, 50, 240, -30, 240, 320, 240},
    };
    for (const Case& c : cases) {
        moveTo(c.pressX, c.pressY);
        passFrames();
        fake.button(hand, c.button, True, CurrentTime);  // all sent together
        moveTo(c.releaseX, c.releaseY);
        fake.button(hand, c.button, False, CurrentTime);
        moveTo(c.thenX, c.thenY);
        std::vector<Reading> readings = passFrames();
        for (int i = 0; i < 3; ++i) readings.push_back(frame());
        // The reading that reports the press gives its place, and so does the one that
        // reports the release; the readings after them the pointer's place now.
        std::size_t press = 0;
        while (press < readings.size() && !(readings[press].buttons & c.bit)) ++press;
        std::size_t release = press;
        while (release < readings.size() && (readings[release].buttons & c.bit)) ++release;
        ASSERT_LT(release, readings.size()) << c.what << ": the press and its release were not both read";
        EXPECT_EQ(readings[press].x, c.pressX) << c.what << ": the press";
        EXPECT_EQ(readings[press].y, c.pressY) << c.what << ": the press";
        EXPECT_EQ(readings[release].x, c.releaseX) << c.what << ": the release";
        EXPECT_EQ(readings[release].y, c.releaseY) << c.what << ": the release";
        EXPECT_EQ(readings.back().x, c.thenX) << c.what;
        EXPECT_EQ(readings.back().y, c.thenY) << c.what;
    }
}

// As a window manager gives the focus to the window the pointer enters, or to the one
// clicked: the click that comes with it is the game's too.
TEST_F(Pointer, AClickAsTheWindowTakesTheFocusIsOurs) {
    moveTo(320, 240);
    passFrames();
    for (int i = 0; i < 3; ++i) {
        XSetInputFocus(hand, PointerRoot, RevertToPointerRoot, CurrentTime);
        passFrames();
        XSetInputFocus(hand, ourWindow(), RevertToPointerRoot, CurrentTime);
        fake.button(hand, 1, True, CurrentTime);
        fake.button(hand, 1, False, CurrentTime);
        XFlush(hand);
        EXPECT_EQ(held(passFrames(), 1), 1) << "click " << i;
    }
}

TEST_F(Pointer, AReleaseAndPressBetweenTwoFramesReadUpOnceThenHeld) {
    moveTo(320, 240);
    button(1, true);
    EXPECT_EQ(passFrames().back().buttons, 1);
    fake.button(hand, 1, False, CurrentTime);
    fake.button(hand, 1, True, CurrentTime);
    XFlush(hand);
    std::vector<Reading> readings = passFrames();
    int ups = static_cast<int>(readings.size()) - held(readings, 1);
    EXPECT_EQ(ups, 1) << "the release between two frames was not read once";
    EXPECT_EQ(readings.back().buttons, 1);
}

// As when a window manager moves the focus to a window that pops up: the press, held
// over the change, is still the window's until its release.
TEST_F(Pointer, APressOutlastsTheWindowsFocus) {
    XSetInputFocus(hand, ourWindow(), RevertToPointerRoot, CurrentTime);
    moveTo(300, 200);
    passFrames();
    button(1, true);
    EXPECT_EQ(passFrames().back().buttons, 1);
    XSetInputFocus(hand, PointerRoot, RevertToPointerRoot, CurrentTime);
    passFrames();
    moveTo(700, 200);
    EXPECT_EQ(passFrames().back().buttons, 1);
    button(1, false);
    EXPECT_EQ(passFrames().back().buttons, 0);
    moveTo(300, 200);
    button(1, true);
    EXPECT_EQ(passFrames().back().buttons, 1) << "the next press was lost";
    button(1, false);
    EXPECT_EQ(passFrames().back().buttons, 0);
}

// While another client holds the pointer, only the kit's own connection hears of the
// hand: our window gets no events at all.
TEST_F(Pointer, WhileAnotherClientGrabsThePointerMovesAreRead) {
    moveTo(300, 200);
    passFrames();
    ASSERT_EQ(XGrabPointer(hand, DefaultRootWindow(hand), False, PointerMotionMask | ButtonPressMask |
                           ButtonReleaseMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    moveTo(310, 210);
    passFrames();
    bool read = false;
    for (int i = 0; i < 60 && !read; ++i) {
        Reading reading = frame();
        read = reading.x == 310 && reading.y == 210;
    }
    EXPECT_TRUE(read) << "a move while another client grabs the pointer was not read";
}

TEST_F(Pointer, AReleaseOurWindowNeverHearsOfIsRead) {
    moveTo(300, 200);
    button(1, true);
    ASSERT_EQ(passFrames().back().buttons, 1);
    // Our window loses the pointer it held since the press, and another client takes it:
    // the release goes there.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(kitWindow(), &info));
    XUngrabPointer(info.info.x11.display, CurrentTime);
    XSync(info.info.x11.display, False);
    ASSERT_EQ(XGrabPointer(hand, DefaultRootWindow(hand), False, ButtonPressMask | ButtonReleaseMask,
                           GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    button(1, false);
    passFrames();
    bool released = false;
    for (int i = 0; i < 60 && !released; ++i) released = frame().buttons == 0;
    EXPECT_TRUE(released) << "a release our window never heard of was not read";

    // The next press on our window is ours again.
    XUngrabPointer(hand, CurrentTime);
    button(1, true);
    EXPECT_EQ(passFrames().back().buttons, 1) << "the press after a release our window never heard of was lost";
    button(1, false);
    EXPECT_EQ(passFrames().back().buttons, 0);
}

}  // namespace
