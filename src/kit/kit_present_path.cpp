// Which way frames reach the window. An OpenGL renderer only pays where a graphics
// driver does the work; where the CPU would rasterise the OpenGL (Mesa's llvmpipe),
// making it alone loads LLVM (tens of megabytes, a tenth of a second) to do more work
// per frame than copying the frame buffer into the window. So the choice is made from
// what the machine offers, before any OpenGL is touched. The setting KOTARUN_PRESENT_PATH
// may name the way instead (for tests, and for players whose graphics driver misbehaves);
// the automatic order stays behind it for when that way cannot open.
#include <glob.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "kit/kit_internal.h"

bool kitSoftwareGlAsked(const char* libGlAlwaysSoftware, const char* galliumDriver) {
    // Mesa takes any value of LIBGL_ALWAYS_SOFTWARE but "0" and "false" as a yes.
    bool always = libGlAlwaysSoftware && *libGlAlwaysSoftware && std::strcmp(libGlAlwaysSoftware, "0") != 0 &&
                  std::strcmp(libGlAlwaysSoftware, "false") != 0;
    bool cpuDriver = galliumDriver && (std::strcmp(galliumDriver, "llvmpipe") == 0 ||
                                       std::strcmp(galliumDriver, "softpipe") == 0);
    return always || cpuDriver;
}

KitPresentPath kitChoosePresentPath(const KitDisplayFacts& facts) {
    const KitPresentPath windowPixels = facts.x11 ? KitPresentPath::xPutImage : KitPresentPath::surface;
    if (!facts.renderNode || facts.softwareGlAsked) return windowPixels;
    // An X server without DRI (Xvfb, a remote display) hands OpenGL to the CPU anyway.
    if (facts.x11 && !facts.serverRendersDirect) return windowPixels;
    return KitPresentPath::openGl;
}

bool kitHasRenderNode() {
    glob_t found {};
    bool any = false;
    if (glob("/dev/dri/renderD*", 0, nullptr, &found) == 0)
        for (std::size_t i = 0; i < found.gl_pathc && !any; ++i)
            any = access(found.gl_pathv[i], R_OK | W_OK) == 0;
    globfree(&found);
    return any;
}

const char* kitPresentPathName(KitPresentPath path) {
    switch (path) {
        case KitPresentPath::openGl: return "opengl";
        case KitPresentPath::xPutImage: return "xputimage";
        case KitPresentPath::surface: return "surface";
    }
    return "?";
}

KitPresentPlan kitPlanPresentPaths(const char* setting, const KitDisplayFacts& facts) {
    KitPresentPlan plan;
    auto add = [&plan](KitPresentPath path) {
        for (int i = 0; i < plan.count; ++i)
            if (plan.tries[i] == path) return;
        plan.tries[plan.count++] = path;
    };
    if (setting && *setting) {
        bool named = false;
        for (KitPresentPath path : {KitPresentPath::openGl, KitPresentPath::xPutImage, KitPresentPath::surface})
            if (std::strcmp(setting, kitPresentPathName(path)) == 0) {
                add(path);
                named = true;
            }
        plan.asked = named;
        plan.settingUnknown = !named;
    }
    if (kitChoosePresentPath(facts) == KitPresentPath::openGl) add(KitPresentPath::openGl);
    if (facts.x11) add(KitPresentPath::xPutImage);
    add(KitPresentPath::surface);
    return plan;
}
