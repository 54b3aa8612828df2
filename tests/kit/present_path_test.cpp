// The choice between an OpenGL renderer and copying into the window, made before any
// OpenGL is loaded.
#include <gtest/gtest.h>

#include "kit/kit_internal.h"

namespace {

TEST(PresentPath, RendererOnlyWhereADriverRenders) {
    struct Case {
        const char* machine;
        KitDisplayFacts facts;
        KitPresentPath expected;
    };
    using enum KitPresentPath;
    const Case cases[] = {
        {"X server with DRI and a render node", {true, true, true, false}, glRenderer},
        {"Wayland with a render node", {false, false, true, false}, glRenderer},
        {"Xvfb on a machine with a GPU", {true, false, true, false}, windowPixels},
        {"X server with DRI, no render node", {true, true, false, false}, windowPixels},
        {"no GPU at all (Xvfb)", {true, false, false, false}, windowPixels},
        {"Wayland without a render node", {false, false, false, false}, windowPixels},
        {"software OpenGL asked for on X", {true, true, true, true}, windowPixels},
        {"software OpenGL asked for on Wayland", {false, false, true, true}, windowPixels},
    };
    for (const Case& c : cases) EXPECT_EQ(kitChoosePresentPath(c.facts), c.expected) << c.machine;
}

TEST(PresentPath, SoftwareOpenGlAskedByTheEnvironment) {
    struct Case {
        const char* libGlAlwaysSoftware;
        const char* galliumDriver;
        bool expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, false},
        {"", "", false},
        {"1", nullptr, true},
        {"true", nullptr, true},
        {"0", nullptr, false},
        {"false", nullptr, false},
        {nullptr, "llvmpipe", true},
        {nullptr, "softpipe", true},
        {nullptr, "radeonsi", false},
        {"0", "llvmpipe", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kitSoftwareGlAsked(c.libGlAlwaysSoftware, c.galliumDriver), c.expected)
            << (c.libGlAlwaysSoftware ? c.libGlAlwaysSoftware : "(unset)") << " / "
            << (c.galliumDriver ? c.galliumDriver : "(unset)");
}

}  // namespace
