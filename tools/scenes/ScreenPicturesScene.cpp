// screen-pictures: a whole-screen picture loaded as a screen picture, scrolled, with a
// translucent second layer: the DirectX back end's pieced textures.
#include <memory>

#include "engine/graphic/KGraphic.h"
#include "tools/compare/Scenes.h"
#include "tools/scenes/SceneKit.h"
#include "tools/scenes/SceneList.h"

namespace {

class ScreenPictures : public SceneDraw {
  public:
    explicit ScreenPictures(const SceneSettings& settings) : layers(int(settings.Int("layers"))) {}

    bool Start(const SceneContext& context, unsigned seed, std::string* why) override {
        // The picture is written into the scene's own work folder at each Start, then loaded back
        // as a screen picture.
        const std::string file = context.folder + "/screen-picture.png";
        picture.reset(CreateKGraphic());
        if (!WriteScreenPicture(file) || !picture || !picture->LoadPicture(file.c_str(), true, false, true, 0)) {
            *why = file + " could not be written and loaded as a screen picture";
            return false;
        }
        // The starting scroll comes from the seed: seed 1234 gives frame 34, which puts layer 0 at
        // 136 pixels.
        frame = int(seed % 100);
        return true;
    }

    void DrawFrame() override {
        for (int layer = 0; layer < layers; ++layer) {
            // Layer n scrolls 4 × (n + 1) pixels a frame and wraps at the picture's 800 columns:
            // layer 0 at frame 210 gives 840 % 800 = 40.
            const int shift = (frame * (layer + 1) * 4) % 800;
            if (layer == 0) {
                // Wraps the picture around horizontally. Columns shift..800 go to the left of the
                // frame and columns 0..shift to its right end: shift 40 puts source 40..800 at x 0
                // and source 0..40 at x 760.
                picture->BlitRotoZoomHotspot(float(shift), 0, 800, 600, 0, 0, 0, 1, false, false, 0, 0);
                // At shift 0 the first blit already covers the whole frame.
                if (shift > 0)
                    picture->BlitRotoZoomHotspot(0, 0, float(shift), 600, short(800 - shift), 0, 0, 1, false,
                                                 false, 0, 0);
            } else {
                // Each further layer draws the picture's 400 x 300 corner at half that layer's
                // shift and layer × 40 pixels down.
                picture->BlitFx(0, 0, 400, 300, short(shift / 2), short(layer * 40), 0, 1, 0.5f, false, false, 0, 0);
            }
        }
        ++frame;
    }

    int Items() const override { return layers; }

  private:
    int layers;
    int frame = 0;
    std::unique_ptr<KGraphic> picture;
};

} // namespace

SceneInfo ScreenPicturesScene() {
    SceneInfo info{"screen-pictures",
            "an 800 x 600 screen picture scrolled over the whole frame, with translucent layers over it",
            "OpenGL has no screen pictures: the engine loads one as an ordinary picture there and draws "
            "the same calls with it; DirectX draws it from pieces of 512 x 512 textures, and the two place the "
            "scrolled pieces a texel apart at ties (class T); OpenGL is checked against stored frames",
            {{"layers", "2", "the picture and its translucent copies", 1, 8}},
            {0, 5},
            {3, 0.0,
             "1:1 blits of the same texels; the translucent layers round 1 apart (class B)"},
            MakeScene<ScreenPictures>};
    // Both validation frames are stored, so OpenGL is never compared with the reference rasteriser
    // here.
    info.openGLStoredFrames = {0, 5};
    return info;
}
