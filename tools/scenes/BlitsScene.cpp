// blits: one call per sprite, no batch, so that a call's own cost shows beside the batch's.
#include <vector>

#include "engine/graphic/KGraphic.h"
#include "tools/scenes/SceneKit.h"
#include "tools/scenes/SceneList.h"

namespace {

class Blits : public SceneDraw {
  public:
    explicit Blits(const SceneSettings& settings)
        : count(int(settings.Int("count"))), kind(settings.Text("kind")) {}

    bool Start(const SceneContext& context, unsigned seed, std::string*) override {
        sheet = context.sheet;
        SceneRandom random(seed);
        movers.resize(size_t(count));
        cells.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            movers[size_t(i)].Place(random, 32);
            cells[size_t(i)] = float(32 * (random.Next() % 8));
            // Float blits move by quarters, so that they land between pixels.
            if (kind == "float") movers[size_t(i)].x += 0.25f * float(random.Next() % 4);
        }
        return true;
    }

    void DrawFrame() override {
        for (int i = 0; i < count; ++i) {
            Mover& m = movers[size_t(i)];
            const float sx = cells[size_t(i)], sy = cells[size_t((i * 7) % count)];
            if (kind == "plain")
                sheet->Blit(sx, sy, sx + 32, sy + 32, short(m.x), short(m.y), false, false);
            else if (kind == "alpha")
                sheet->BlitAlpha(sx, sy, sx + 32, sy + 32, short(m.x), short(m.y), i % 2 == 1, false);
            else
                sheet->BlitAlphaF(sx, sy, sx + 32, sy + 32, m.x, m.y, false, false);
            m.Move(32);
        }
    }

    int Items() const override { return count; }

  private:
    int count;
    std::string kind;
    KGraphic* sheet = nullptr;
    std::vector<Mover> movers;
    std::vector<float> cells;
};

} // namespace

SceneInfo BlitsScene() {
    return {"blits",
            "one unbatched blit call per sprite (plain, alpha or float position): the cost of a call",
            "",
            {{"count", "500", "blits a frame", 0, 20000},
             {"kind", "alpha", "Blit, BlitAlpha or BlitAlphaF", 0, 0, {"plain", "alpha", "float"}}},
            {0, 5},
            {3, 1.0,
             "whole-pixel blits sample alike; float positions put pixel centres on texel edges, where either "
             "texel may be picked (class T), and blending rounds 1 apart (class B)"},
            MakeScene<Blits>};
}
