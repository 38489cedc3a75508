// upload: a picture rebuilt from the game's array every frame (UpdatePictureFromArray), the
// path of procedural textures and video.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/graphic/KGraphic.h"
#include "tools/scenes/SceneKit.h"
#include "tools/scenes/SceneList.h"

namespace {

class Upload : public SceneDraw {
  public:
    explicit Upload(const SceneSettings& settings) : size(int(settings.Int("size"))) {}

    bool Start(const SceneContext&, unsigned seed, std::string* why) override {
        // The seed shifts the green bands by 0 to 255.
        offset = seed % 256;
        // One 32-bit pixel for each texel of the size × size picture.
        pixels.assign(size_t(size) * size_t(size), 0);
        // Filled before the picture is made, so the picture starts with frame 0's pixels.
        Fill();
        picture.reset(CreateKGraphic());
        if (!picture || !picture->MakePictureFromArray(pixels.data(), size, size, true)) {
            *why = "the picture could not be made from its array";
            return false;
        }
        return true;
    }

    void DrawFrame() override {
        // Sends the pixels prepared by Start or by the previous frame's Fill, then tiles them.
        picture->UpdatePictureFromArray();
        // Tiled over the frame, whatever the size.
        for (int y = 0; y < 600; y += size)
            for (int x = 0; x < 800; x += size)
                picture->Blit(0, 0, float(size), float(size), short(x), short(y), false, false);
        ++frame;
        // Runs after ++frame, so the array already holds the next frame's pixels when the next
        // DrawFrame uploads it.
        Fill(); // the next frame's pixels
    }

    int Items() const override { return 1; }

  private:
    // Bands that move with the frame: every pixel changes from one frame to the next.
    void Fill() {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // Red ramps across the width (x × 255 / size stays below 255). Green moves 4 a
                // frame and wraps at 256.
                const uint32_t r = uint32_t(x * 255 / size), g = uint32_t((y + frame * 4 + offset) & 255);
                // Blue alternates between 220 and 40 along diagonal bands 4 pixels wide, and every
                // band flips each frame.
                const uint32_t b = uint32_t(((x + y) / 4 + frame) % 2 ? 220 : 40);
                // Packs red into the low byte, then green and blue, with opaque alpha in the top
                // byte.
                pixels[size_t(y) * size_t(size) + size_t(x)] = r | (g << 8) | (b << 16) | 0xFF000000u;
            }
    }

    int size;
    unsigned offset = 0;
    int frame = 0;
    std::vector<uint32_t> pixels;
    std::unique_ptr<KGraphic> picture;
};

} // namespace

SceneInfo UploadScene() {
    SceneInfo info{"upload",
            "a picture rebuilt from an array every frame (UpdatePictureFromArray), tiled over the frame",
            "the engine's DirectX picture copies its array when made and UpdatePictureFromArray does "
            "nothing there, so DirectX keeps showing the first frame's pixels and measures no upload; "
            "OpenGL uploads the array every frame. After frame 0 OpenGL is checked against stored frames.",
            {{"size", "256", "the picture's width and height", 16, 512}},
            {0, 5},
            {0, 0.0, "a 1:1 blit of an opaque picture on whole pixels: every rule draws it alike"},
            MakeScene<Upload>};
    // Frame 0 is compared with the reference rasteriser as usual; only frame 5, where the back
    // ends part, uses a stored frame.
    info.openGLStoredFrames = {5};
    return info;
}
