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
    if (!facts.renderNode || facts.softwareGlAsked) return KitPresentPath::windowPixels;
    // An X server without DRI (Xvfb, a remote display) hands OpenGL to the CPU anyway.
    if (facts.x11 && !facts.serverRendersDirect) return KitPresentPath::windowPixels;
    return KitPresentPath::glRenderer;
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

const char* kitFrameOutputName(KitFrameOutput output) {
    switch (output) {
        case KitFrameOutput::openGl: return "opengl";
        case KitFrameOutput::xPutImage: return "xputimage";
        case KitFrameOutput::windowSurface: return "surface";
    }
    return "?";
}

KitFrameOutputPlan kitPlanFrameOutputs(const char* setting, const KitDisplayFacts& facts) {
    KitFrameOutputPlan plan;
    auto add = [&plan](KitFrameOutput output) {
        for (int i = 0; i < plan.count; ++i)
            if (plan.tries[i] == output) return;
        plan.tries[plan.count++] = output;
    };
    if (setting && *setting) {
        bool named = false;
        for (KitFrameOutput output : {KitFrameOutput::openGl, KitFrameOutput::xPutImage, KitFrameOutput::windowSurface})
            if (std::strcmp(setting, kitFrameOutputName(output)) == 0) {
                add(output);
                named = true;
            }
        plan.asked = named;
        plan.settingUnknown = !named;
    }
    if (kitChoosePresentPath(facts) == KitPresentPath::glRenderer) add(KitFrameOutput::openGl);
    if (facts.x11) add(KitFrameOutput::xPutImage);
    add(KitFrameOutput::windowSurface);
    return plan;
}
