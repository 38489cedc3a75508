// sprites: the benchmark's own frame, the sprite batch. With its default options it makes the
// very calls the program makes (same table from the same seed, same batch, same sheet).
#include <cstdlib>

#include "app/Sprite.h"
#include "engine/graphic/KGraphic.h"
#include "tools/scenes/SceneKit.h"
#include "tools/scenes/SceneList.h"

namespace {

class Sprites : public SceneDraw {
  public:
    explicit Sprites(const SceneSettings& settings)
        : count(int(settings.Int("count"))), size(int(settings.Int("size"))),
          alphaMode(AlphaModeNumber(settings.Text("alpha-mode"))), linear(settings.Text("filter") == "linear") {}

    bool Start(const SceneContext& context, unsigned seed, std::string* why) override {
        sheet = context.sheet;
        if (alphaMode != 1 || linear) {
            // A sheet of its own, so that its modes stay with this scene.
            own.reset(CreateKGraphic());
            if (!own || !own->LoadPicture("t1.png", true, true, false, 0)) {
                *why = "t1.png could not be loaded";
                return false;
            }
            own->SetAlphaMode(alphaMode);
            own->SetTextureQuality(linear);
            sheet = own.get();
        }
        // BenchmarkScene::PlaceSprites: the program's table from the seed.
        std::srand(seed);
        FillSprites(g_sprites, kMaxSprites);
        return true;
    }

    void DrawFrame() override {
        if (size == 32) {
            DrawAndMoveSprites(sheet, g_sprites, count);
            return;
        }
        // Another size: the same cells, zoomed about their centres.
        const float zoom = float(size) / 32.0f;
        sheet->BeginBatch();
        for (int i = 0; i < count; ++i) {
            Sprite& sprite = g_sprites[i];
            sheet->BlitBatched(sprite.srcX, sprite.srcY, sprite.srcX + 32, sprite.srcY + 32, float(sprite.x),
                               float(sprite.y), zoom, sprite.alpha, 0, 0);
            MoveSprite(sprite);
        }
        sheet->EndBatch();
    }

    int Items() const override { return count; }

  private:
    int count, size, alphaMode;
    bool linear;
    KGraphic* sheet = nullptr;
    std::unique_ptr<KGraphic> own;
};

} // namespace

SceneInfo SpritesScene() {
    return {"sprites",
            "the sprite batch: many sprites of one sheet in one call (the program's own frame)",
            "",
            {{"size", "32", "sprite size in pixels", 8, 256},
             {"count", "2000", "sprites a frame (--sprites gives several)", 0, 50000},
             {"alpha-mode", "blend", "the sheet's alpha mode", 0, 0, {"add", "blend", "premultiplied", "darken"}},
             {"filter", "nearest", "texture filtering", 0, 0, {"nearest", "linear"}}},
            {0, 5},
            {3, 1.0,
             "sprites on whole pixels at zoom 1 sample alike; other sizes put pixel centres on texel edges, "
             "where the rules let either texel be picked (class T of docs/device-comparison.md), and blending "
             "rounds 1 apart (class B)"},
            MakeScene<Sprites>};
}
