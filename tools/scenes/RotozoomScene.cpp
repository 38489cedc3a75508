// rotozoom: sprites turning and scaling about hotspots, filtered or not: the general triangle
// path rather than the rectangle one.
#include <cmath>
#include <memory>
#include <vector>

#include "engine/graphic/KGraphic.h"
#include "tools/scenes/SceneKit.h"
#include "tools/scenes/SceneList.h"

namespace {

// Holds one rotating, zooming sprite per Thing; all of its state is made in Start from the seed,
// so the same seed always gives the same frames.
class Rotozoom : public SceneDraw {
  public:
    // The options arrive already checked by ParseSceneChoice. Any filter other than "linear" means
    // nearest. The one hotspot value is passed as both the x and y hotspot.
    explicit Rotozoom(const SceneSettings& settings)
        : count(int(settings.Int("count"))), linear(settings.Text("filter") == "linear"),
          hotspot(float(settings.Int("hotspot"))) {}

    bool Start(const SceneContext&, unsigned seed, std::string* why) override {
        // The scene loads a sheet of its own instead of using context.sheet, so the filtering set
        // on it does not carry over to the window's shared sheet.
        sheet.reset(CreateKGraphic());
        if (!sheet || !sheet->LoadPicture("t1.png", true, true, false, 0)) {
            *why = "t1.png could not be loaded";
            return false;
        }
        sheet->SetTextureQuality(linear);
        SceneRandom random(seed);
        things.resize(size_t(count));
        for (Thing& t : things) {
            t.mover.Place(random, 64);
            // Picks one of eight 32-pixel cells along the sheet's top row: Next() % 8 gives 0 to
            // 7, so 5 gives x = 160 and the source 160..192.
            t.cell = float(32 * (random.Next() % 8));
            t.angle = random.Between(0, 360);
            t.phase = random.Between(0, 6.28f);
        }
        return true;
    }

    void DrawFrame() override {
        for (Thing& t : things) {
            // sin swings from -1 to 1, so zoom runs from 0.5 to 2: a phase of 0 gives 1.25 and a
            // phase of pi/2 gives 2.
            const float zoom = 1.25f + 0.75f * float(std::sin(t.phase));
            sheet->BlitAlphaRotoZoomF(t.cell, 0, t.cell + 32, 32, t.mover.x + 16, t.mover.y + 16, t.angle, zoom, 1,
                                      false, false, hotspot, hotspot);
            // The angle grows 3 degrees a frame and is never wrapped. At 0.05 a frame the phase
            // takes about 126 frames (6.28 / 0.05) for one zoom cycle.
            t.angle += 3;
            t.phase += 0.05f;
            // Uses the same 64 as Place, so a sprite drawn 16 pixels in from its mover stays clear
            // of the frame's right and bottom edges.
            t.mover.Move(64);
        }
    }

    int Items() const override { return count; }

  private:
    struct Thing {
        Mover mover;
        float cell = 0, angle = 0, phase = 0;
    };
    int count;
    bool linear;
    float hotspot;
    std::unique_ptr<KGraphic> sheet;
    std::vector<Thing> things;
};

} // namespace

SceneInfo RotozoomScene() {
    return {"rotozoom",
            "sprites turning and scaling (0.5 to 2) about a hotspot, with or without filtering",
            "",
            {{"count", "300", "sprites a frame", 0, 20000},
             {"filter", "linear", "texture filtering", 0, 0, {"nearest", "linear"}},
             {"hotspot", "8", "hotspot offset from the centre, pixels", 0, 32}},
            {0, 5},
            {3, 5.0,
             "turned edges: pixel centres within a sub-pixel of an edge fall either side (class E, four "
             "sub-pixel bits against llvmpipe's eight), texel picks and filter weights differ (T, F)"},
            MakeScene<Rotozoom>};
}
