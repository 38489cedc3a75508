// readback: a grab of the back buffer every frame, drawn back small, and a screenshot to a file
// every N frames: the cost of reading the frame back from the device.
#include <memory>
#include <string>

#include "app/Sprite.h"
#include "engine/graphic/KGraphic.h"
#include "tools/scenes/SceneKit.h"
#include "tools/scenes/SceneList.h"

namespace {

class Readback : public SceneDraw {
  public:
    explicit Readback(const SceneSettings& settings) : every(int(settings.Int("screenshot-every"))) {}

    bool Start(const SceneContext& context, unsigned seed, std::string* why) override {
        sheet = context.sheet;
        file = context.folder + "/readback.png";
        grab.reset(CreateKGraphic());
        if (!grab) {
            *why = "no picture to grab into";
            return false;
        }
        SceneRandom random(seed);
        for (Mover& m : movers)
            m.Place(random, 32);
        return true;
    }

    void DrawFrame() override {
        sheet->BeginBatch();
        for (int i = 0; i < kSprites; ++i)
            sheet->BlitBatched(float(32 * (i % 8)), float(32 * (i / 8 % 8)), float(32 * (i % 8) + 32),
                               float(32 * (i / 8 % 8) + 32), movers[i].x, movers[i].y, 1, 1, 0, 0);
        sheet->EndBatch();
        for (Mover& m : movers)
            m.Move(32);
        // The frame so far, back from the device and drawn again at a quarter of its size.
        if (grab->GrabBackBufferFiltered(nullptr))
            grab->StretchAlphaRect(0, 0, 800, 600, 590, 440, 790, 590, 1, 0, false, false, 0, 0);
        if (every > 0 && frame % every == 0) grab->SaveScreenshot(file.c_str(), 3, 0, 0);
        ++frame;
    }

    int Items() const override { return kSprites; }

  private:
    static const int kSprites = 200;
    int every;
    int frame = 0;
    std::string file;
    KGraphic* sheet = nullptr;
    std::unique_ptr<KGraphic> grab;
    Mover movers[kSprites];
};

} // namespace

SceneInfo ReadbackScene() {
    return {"readback",
            "a grab of the back buffer every frame (GrabBackBufferFiltered), drawn back at a quarter size, "
            "and a screenshot (PNG, to a temporary folder) every N frames",
            "",
            {{"screenshot-every", "30", "frames between screenshots; 0 never", 0, 100000}},
            {0, 5},
            {3, 2.0,
             "the quarter-size copy (6 % of the frame) puts pixel centres on texel edges, where either texel "
             "may be picked (class T); the rest of the frame draws alike"},
            MakeScene<Readback>};
}
