// primitives: untextured lines, rectangles and points, alpha-blended.
#include <vector>

#include "engine/graphic/KGraphic.h"
#include "tools/scenes/SceneKit.h"
#include "tools/scenes/SceneList.h"

namespace {

class Primitives : public SceneDraw {
  public:
    explicit Primitives(const SceneSettings& settings)
        : count(int(settings.Int("count"))), kind(settings.Text("kind")) {}

    bool Start(const SceneContext& context, unsigned seed, std::string*) override {
        picture = context.sheet; // any picture draws primitives; none of its texels are used
        SceneRandom random(seed);
        things.resize(size_t(count));
        for (Thing& t : things) {
            t.a.Place(random, 1);
            t.b.Place(random, 1);
            t.r = random.Between(0, 1), t.g = random.Between(0, 1), t.bl = random.Between(0, 1);
        }
        return true;
    }

    void DrawFrame() override {
        for (int i = 0; i < count; ++i) {
            Thing& t = things[size_t(i)];
            const int shape = kind == "lines" ? 0 : kind == "rects" ? 1 : kind == "points" ? 2 : i % 3;
            if (shape == 0)
                picture->DrawLine(t.a.x, t.a.y, t.b.x, t.b.y, t.r, t.g, t.bl, 0.5f);
            else if (shape == 1)
                picture->DrawRect(t.a.x, t.a.y, t.a.x + 40, t.a.y + 30, t.r, t.g, t.bl, 0.5f);
            else
                picture->PlotPixel(t.a.x, t.a.y, t.r, t.g, t.bl, 0.5f);
            t.a.Move(40);
            t.b.Move(1);
        }
    }

    int Items() const override { return count; }

  private:
    struct Thing {
        Mover a, b;
        float r = 0, g = 0, bl = 0;
    };
    int count;
    std::string kind;
    KGraphic* picture = nullptr;
    std::vector<Thing> things;
};

} // namespace

SceneInfo PrimitivesScene() {
    SceneInfo info{"primitives",
            "untextured lines, rectangles and points, half transparent (DrawLine, DrawRect, PlotPixel)",
            "lines and points on whole coordinates lie on the ties of the rules: a point's square and a line's "
            "diamond meet pixel centres on their edges, where Direct3D's top-left rule and OpenGL's diamond-exit "
            "rule light different pixels (docs/device-comparison.md, class L); OpenGL is checked against stored "
            "frames, rectangles draw alike",
            {{"count", "1000", "primitives a frame", 0, 100000},
             {"kind", "all", "one kind, or all three in turn", 0, 0, {"lines", "rects", "points", "all"}}},
            {5},
            {3, 0.5,
             "blending rounds 1 apart (class B); the system's DirectX under Wine draws lines on ties the "
             "OpenGL way, the pixel beside the rule's (class L: 0.13 % of the frame measured), OpenGL is "
             "held to its own stored frames"},
            MakeScene<Primitives>};
    info.openGLStoredFrames = {5};
    return info;
}
