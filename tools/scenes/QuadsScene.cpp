// quads: few, large stretched rectangles and free quads: the fill rate, not the per-call cost.
#include "engine/graphic/KGraphic.h"
#include "tools/scenes/SceneKit.h"
#include "tools/scenes/SceneList.h"

namespace {

class Quads : public SceneDraw {
  public:
    explicit Quads(const SceneSettings& settings) : count(int(settings.Int("count"))), kind(settings.Text("kind")) {}

    bool Start(const SceneContext& context, unsigned seed, std::string*) override {
        sheet = context.sheet;
        frame = int(seed % 64);
        return true;
    }

    void DrawFrame() override {
        for (int i = 0; i < count; ++i) {
            const float shift = float((frame * 3 + i * 37) % 120);
            const bool stretch = kind == "stretch" || (kind == "both" && i % 2 == 0);
            const float sx = float(32 * (i % 4));
            if (stretch) {
                sheet->StretchAlphaRect(sx, 0, sx + 64, 64, shift, shift / 2, shift + 680, shift / 2 + 480, 0.7f, 0,
                                        false, false, 0, 0);
            } else {
                sheet->BlitArbitraryQuad(sx, 64, sx + 64, 64, sx + 64, 128, sx, 128, 40 + shift, 20, 780 - shift,
                                         60 + shift, 700, 580 - shift / 2, 10 + shift / 2, 540);
            }
        }
        ++frame;
    }

    int Items() const override { return count; }

  private:
    int count;
    std::string kind;
    int frame = 0;
    KGraphic* sheet = nullptr;
};

} // namespace

SceneInfo QuadsScene() {
    return {"quads",
            "few large stretched rectangles (StretchAlphaRect) and free quads (BlitArbitraryQuad): the fill rate",
            "",
            {{"count", "8", "quads a frame, each most of the screen", 0, 1000},
             {"kind", "both", "stretched rectangles, free quads or both in turn", 0, 0, {"stretch", "quad", "both"}}},
            {0, 5},
            {3, 10.0,
             "magnified texels: pixel centres on texel edges pick either texel (class T) over whole rows, "
             "and slanted quad edges fall either side of centres (class E)"},
            MakeScene<Quads>};
}
