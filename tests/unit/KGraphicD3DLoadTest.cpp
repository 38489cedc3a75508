// DirectX pictures from files and arrays: texture formats and texels, the colour key, screen
// pictures in two textures, the loading steps and failures, the registry of live pictures, and
// the reload after a display loss.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/window/KWindow.h"
#include "platform/imagekit/Image.h"
#include "tests/unit/D3DPictureFixture.h"
#include "tests/unit/TempFolder.h"

using namespace d3d7test;

namespace {

struct Rgba {
    int r, g, b, a;
};
using PixelAt = std::function<Rgba(int x, int y)>;

// Writes a picture through the image kit; pixel(x, y) counts rows from the top.
std::string WriteImage(TempFolder& folder, const std::string& name, int width, int height, int format,
                       bool alpha, const PixelAt& pixel) {
    // Three bytes per pixel without alpha and four with it, so a 20-pixel-wide row without alpha
    // takes 60 bytes, the pitch passed to CreateFromArray.
    int bytes = alpha ? 4 : 3;
    std::vector<uint8_t> rows(size_t(width) * height * bytes);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            Rgba c = pixel(x, y);
            // Picture row y goes to memory row height - 1 - y, so rows are stored bottom-up: with
            // height 3, the top row y = 0 lands in memory row 2.
            uint8_t* p = rows.data() + (size_t(height - 1 - y) * width + x) * bytes;
            // Each pixel is stored as blue, green, red, then alpha when present.
            p[0] = uint8_t(c.b);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.r);
            if (alpha) p[3] = uint8_t(c.a);
        }
    imagekit::Image image;
    EXPECT_TRUE(image.CreateFromArray(rows.data(), width, height, alpha ? 32 : 24, width * bytes, false));
    std::string file = folder.Track(folder.Path(name));
    EXPECT_TRUE(image.Save(file.c_str(), format)) << file;
    return file;
}

// Every channel tells the pixel apart: red and green its position, alpha a third pattern.
Rgba Pattern(int x, int y) {
    // Worked example for (5, 7): red 40, green 56, blue 15 + 35 = 50, alpha 35 + 7 = 42. The masks
    // with 255 keep every channel in byte range on a 32 x 32 picture.
    return Rgba{(x * 8) & 255, (y * 8) & 255, (x * 3 + y * 5) & 255, (x * 7 + y) & 255};
}

class LoadTest : public D3DPictureTest {
  protected:
    void SetUp() override {
        D3DPictureTest::SetUp();
        ASSERT_TRUE(folder.Ok());
        // Each test gets its own 32 x 32 PNG with per-pixel alpha; several tests load it with
        // different flags.
        pngWithAlpha = WriteImage(folder, "sprite.png", 32, 32, imagekit::FormatPng, true, Pattern);
    }
    // Deleting the owned pictures through their unique_ptrs.
    void ReleasePictures() override { pictures.clear(); }

    // The fixture owns every picture made here, so the returned pointer stays valid until pictures
    // is cleared.
    KGraphic* NewPicture() {
        pictures.emplace_back(new KGraphicD3D());
        return pictures.back().get();
    }

    TempFolder folder;
    std::string pngWithAlpha;
    std::vector<std::unique_ptr<KGraphic>> pictures;
};

TEST_F(LoadTest, TextureFormatsAndTheirTexels) {
    std::string bmp = WriteImage(folder, "wide.bmp", 20, 3, imagekit::FormatBmp, false, Pattern);
    // side is the square texture's edge, while pictureWidth and pictureHeight are the picture's
    // own size; texel maps a Pattern colour to the expected texel value in that case's format.
    struct Case {
        const char* what;
        std::string file;
        bool trueColor, keepAlpha;
        int side, pictureWidth, pictureHeight;
        DWORD bits, alphaMask, redMask, greenMask, blueMask;
        std::function<uint32_t(Rgba)> texel;
    } cases[] = {
        {"32-bit with the file's alphas", pngWithAlpha, true, true, 32, 32, 32, 32, 0xFF000000, 0xFF0000,
         0xFF00, 0xFF,
         [](Rgba c) {
             // A8R8G8B8: for Pattern(5, 7), alpha 42, red 40, green 56 and blue 50 give
             // 0x2A283832.
             return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
         }},
        {"32-bit, keepAlpha has no say", pngWithAlpha, true, false, 32, 32, 32, 32, 0xFF000000, 0xFF0000,
         0xFF00, 0xFF,
         [](Rgba c) {
             return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
         }},
        {"A4R4G4B4", pngWithAlpha, false, true, 32, 32, 32, 16, 0xF000, 0x0F00, 0x00F0, 0x000F,
         [](Rgba c) { return uint32_t((c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | c.b >> 4); }},
        {"X1R5G5B5 drops alpha", pngWithAlpha, false, false, 32, 32, 32, 16, 0, 0x7C00, 0x03E0, 0x001F,
         [](Rgba c) { return uint32_t((c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3); }},
        {"20 x 3 BMP in a 32 x 32 square, opaque", bmp, true, true, 32, 20, 3, 32, 0xFF000000, 0xFF0000,
         0xFF00, 0xFF,
         [](Rgba c) { return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b); }},
        {"BMP without alpha, keepAlpha: X1R5G5B5", bmp, false, true, 32, 20, 3, 16, 0, 0x7C00, 0x03E0, 0x001F,
         [](Rgba c) { return uint32_t((c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KGraphic* picture = NewPicture();
        ASSERT_TRUE(picture->LoadPicture(c.file.c_str(), c.trueColor, c.keepAlpha, false, 0));
        KGraphicD3DTestAccess access(picture);
        EXPECT_EQ(picture->GetWidth(), float(c.pictureWidth));
        EXPECT_EQ(picture->GetHeight(), float(c.pictureHeight));
        EXPECT_EQ(access.TextureWidth(), float(c.side));
        EXPECT_EQ(access.TextureHeight(), float(c.side));
        ASSERT_NE(access.Texture(), nullptr);
        DDSURFACEDESC2 desc = Describe(access.Texture());
        EXPECT_EQ(desc.dwWidth, DWORD(c.side));
        EXPECT_EQ(desc.dwHeight, DWORD(c.side));
        EXPECT_EQ(desc.ddsCaps.dwCaps & DDSCAPS_TEXTURE, DDSCAPS_TEXTURE);
        EXPECT_EQ(desc.ddsCaps.dwCaps2 & DDSCAPS2_TEXTUREMANAGE, DDSCAPS2_TEXTUREMANAGE);
        const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
        EXPECT_EQ(pf.dwRGBBitCount, c.bits);
        EXPECT_EQ(pf.dwFlags & DDPF_ALPHAPIXELS, c.alphaMask ? DDPF_ALPHAPIXELS : 0u);
        EXPECT_EQ(pf.dwRBitMask, c.redMask);
        EXPECT_EQ(pf.dwGBitMask, c.greenMask);
        EXPECT_EQ(pf.dwBBitMask, c.blueMask);
        if (c.alphaMask) {
            EXPECT_EQ(pf.dwRGBAlphaBitMask, c.alphaMask);
        }
        // Only the picture's own area is compared; texels beyond it, as in the 20 x 3 BMP's
        // square, are not checked.
        for (int y = 0; y < c.pictureHeight; y++)
            for (int x = 0; x < c.pictureWidth; x++)
                ASSERT_EQ(Texel(access.Texture(), x, y), c.texel(Pattern(x, y))) << x << ", " << y;
        // Each load is expected to preload exactly its new texture once; Forget is called before
        // the next case so that case's check sees only its own texture.
        EXPECT_EQ(screen.device->preloads, std::vector<IDirectDrawSurface7*>{access.Texture()});
        screen.device->Forget();
    }
}

TEST_F(LoadTest, TextureSideIsTheNextPowerOfTwo) {
    const struct {
        int width, height, side;
    } cases[] = {{1, 1, 1}, {32, 32, 32}, {33, 10, 64}, {3, 100, 128}};
    for (const auto& c : cases) {
        std::string file =
            WriteImage(folder, "s" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png",
                       c.width, c.height, imagekit::FormatPng, false, Pattern);
        KGraphic* picture = NewPicture();
        ASSERT_TRUE(picture->LoadPicture(file.c_str(), true, true, false, 0));
        EXPECT_EQ(Describe(KGraphicD3DTestAccess(picture).Texture()).dwWidth, DWORD(c.side))
            << c.width << " x " << c.height;
    }
}

TEST_F(LoadTest, ColourKeyMakesKeyedTexelsTransparentWhereAlphaIsStored) {
    // Odd columns hold the key colour exactly, and even columns differ from it only by one in
    // blue, so only an exact match is keyed.
    auto magentaStripes = [](int x, int) { return x % 2 ? Rgba{255, 0, 255, 255} : Rgba{255, 0, 254, 255}; };
    std::string bmp = WriteImage(folder, "keyed.bmp", 4, 2, imagekit::FormatBmp, false, magentaStripes);
    std::string png = WriteImage(folder, "keyed.png", 4, 2, imagekit::FormatPng, true, magentaStripes);
    const struct {
        const char* what;
        std::string file;
        bool trueColor;
        uint32_t keyed, other;
    } cases[] = {
        {"32-bit", bmp, true, 0x00FF00FF, 0xFFFF00FE},
        {"A4R4G4B4", png, false, 0x0F0F, 0xFF0F},
        {"X1R5G5B5 keeps the colour: no alpha to clear", bmp, false, 0x7C1F, 0x7C1F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KGraphic* picture = NewPicture();
        picture->SetColorKey(true, 255, 0, 255);
        ASSERT_TRUE(picture->LoadPicture(c.file.c_str(), c.trueColor, true, false, 0));
        IDirectDrawSurface7* texture = KGraphicD3DTestAccess(picture).Texture();
        // Columns 1 and 3 hold the key colour, and column 0 holds the near miss.
        EXPECT_EQ(Texel(texture, 1, 0), c.keyed);
        EXPECT_EQ(Texel(texture, 3, 1), c.keyed);
        EXPECT_EQ(Texel(texture, 0, 1), c.other);
        // The key acts when a texture is built, not afterwards.
        picture->SetColorKey(false, 0, 0, 0);
        EXPECT_EQ(Texel(texture, 1, 0), c.keyed);
    }
}

TEST_F(LoadTest, ScreenPictureIsCutIntoFivePiecesOfTwoTextures) {
    // Every pixel is unique: red and green hold the low bytes of x and y, and blue holds their
    // high bits. For example, (600, 550) gives red 88, green 38 and blue 2 * 16 + 2 = 34.
    auto pixel = [](int x, int y) { return Rgba{x & 255, y & 255, (x >> 8) * 16 + (y >> 8), 255}; };
    std::string file = WriteImage(folder, "screen.png", 800, 600, imagekit::FormatPng, false, pixel);
    KGraphic* picture = NewPicture();
    // Arguments are trueColor, keepAlpha, the screen flag and step 0, which loads at once.
    ASSERT_TRUE(picture->LoadPicture(file.c_str(), true, false, true, 0));
    KGraphicD3DTestAccess access(picture);
    // A screen picture keeps its pieces in the two screen textures and leaves the single texture
    // empty.
    EXPECT_EQ(access.Texture(), nullptr);
    ASSERT_NE(access.ScreenTexture(0), nullptr);
    ASSERT_NE(access.ScreenTexture(1), nullptr);
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(Describe(access.ScreenTexture(i)).dwWidth, 512u);
    EXPECT_EQ(picture->GetWidth(), 800.0f);
    EXPECT_EQ(picture->GetHeight(), 600.0f);
    EXPECT_EQ(access.TextureWidth(), 512.0f);
    // One preload for each of the two textures.
    EXPECT_EQ(screen.device->preloads.size(), 2u);

    // Each piece: source rectangle, texture, top-left texel. Corners and a middle point of each.
    const struct {
        // The four pieces after the first fill texture 1: 88 rows of width 512 at the top, then
        // 288 x 424 below them starting at row 88, and the last 176 rows of columns 512 to 800
        // split into widths 224 and 64. Together they fit inside 512 x 512.
        int x1, y1, x2, y2, texture, dx, dy;
    } pieces[] = {{0, 0, 512, 512, 0, 0, 0},
                  {0, 512, 512, 600, 1, 0, 0},
                  {512, 0, 800, 424, 1, 0, 88},
                  {512, 424, 736, 600, 1, 288, 88},
                  {736, 424, 800, 600, 1, 288, 264}};
    for (const auto& p : pieces) {
        // First, middle and last column of the piece. Piece 2's image pixel (512, 0), for
        // instance, is expected at texel (0, 88) of texture 1.
        const int xs[] = {p.x1, (p.x1 + p.x2) / 2, p.x2 - 1};
        const int ys[] = {p.y1, (p.y1 + p.y2) / 2, p.y2 - 1};
        for (int x : xs)
            for (int y : ys) {
                Rgba c = pixel(x, y);
                uint32_t expected = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
                EXPECT_EQ(Texel(access.ScreenTexture(p.texture), p.dx + x - p.x1, p.dy + y - p.y1), expected)
                    << "image pixel " << x << ", " << y;
            }
    }

    // One row too many: the screen layout covers exactly 800 x 600, and a refused load is expected
    // to leave no texture and no decoded image behind.
    std::string tall = WriteImage(folder, "tall.png", 800, 601, imagekit::FormatPng, false, pixel);
    KGraphic* wrong = NewPicture();
    EXPECT_FALSE(wrong->LoadPicture(tall.c_str(), true, false, true, 0));
    KGraphicD3DTestAccess wrongAccess(wrong);
    EXPECT_EQ(wrongAccess.ScreenTexture(0), nullptr);
    EXPECT_EQ(wrongAccess.Texture(), nullptr);
    EXPECT_FALSE(wrongAccess.HasPendingImage());
}

TEST_F(LoadTest, DecodingThenBuildingGivesTheTextureOfOneLoad) {
    KGraphic* once = NewPicture();
    // Step 0 decodes and builds in one call, while step 1 only decodes and keeps the image
    // pending.
    ASSERT_TRUE(once->LoadPicture(pngWithAlpha.c_str(), false, true, false, 0));
    KGraphic* stepped = NewPicture();
    ASSERT_TRUE(stepped->LoadPicture(pngWithAlpha.c_str(), false, true, false, 1));
    KGraphicD3DTestAccess access(stepped);
    EXPECT_EQ(access.Texture(), nullptr);
    EXPECT_TRUE(access.HasPendingImage());
    // The width is checked before any texture exists, since the decoding step already sets it.
    EXPECT_EQ(stepped->GetWidth(), 32.0f) << "the size is known once decoded";
    // The flags of the decoding step decide; the build's are not read.
    ASSERT_TRUE(stepped->LoadPicture(nullptr, true, false, false, 2));
    EXPECT_FALSE(access.HasPendingImage());
    IDirectDrawSurface7* a = KGraphicD3DTestAccess(once).Texture();
    IDirectDrawSurface7* b = access.Texture();
    ASSERT_NE(b, nullptr);
    // 0xF000 is the A4R4G4B4 alpha mask, which step 1's 16-bit, keepAlpha flags give; the build
    // asked for 32 bits without alpha and still got the decoding step's format.
    EXPECT_EQ(Describe(b).ddpfPixelFormat.dwRGBAlphaBitMask, 0xF000u);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            ASSERT_EQ(Texel(a, x, y), Texel(b, x, y)) << x << ", " << y;

    // The first build consumed the pending image, so a second build has nothing to use.
    EXPECT_FALSE(stepped->LoadPicture(nullptr, true, true, false, 2)) << "nothing decoded any more";
    KGraphic* fresh = NewPicture();
    // A build on a picture that never decoded also fails.
    EXPECT_FALSE(fresh->LoadPicture(nullptr, true, true, false, 2));
    EXPECT_TRUE(fresh->LoadPicture(pngWithAlpha.c_str(), true, true, false, 3))
        << "an unknown step does nothing";
    EXPECT_EQ(KGraphicD3DTestAccess(fresh).Texture(), nullptr);
    EXPECT_TRUE(fresh->LoadPicture(pngWithAlpha.c_str(), true, true, false, -1)) << "a negative step decodes";
    EXPECT_TRUE(KGraphicD3DTestAccess(fresh).HasPendingImage());
    EXPECT_EQ(KGraphicD3DTestAccess(fresh).Texture(), nullptr);
}

TEST_F(LoadTest, FailedLoadsLeaveThePictureEmpty) {
    std::string upper = WriteImage(folder, "Sprites.PNG", 8, 8, imagekit::FormatPng, true, Pattern);
    std::string garbage = folder.Write("broken.png", "this is not a picture at all");
    std::string unknown = folder.Write("sprite.gif", "GIF89a");
    std::string empty = folder.Write("empty.png", "");
    // An existing file, named through 300 characters of "/.": refused, not cut to another name.
    std::string tooLong = folder.path;
    for (int i = 0; i < 150; i++)
        tooLong += "/.";
    tooLong += "/sprite.png";

    KGraphic* picture = NewPicture();
    EXPECT_TRUE(picture->LoadPicture(upper.c_str(), true, true, false, 0))
        << "the extension is found whatever its case, as on OpenGL";
    EXPECT_EQ(picture->GetWidth(), 8.0f);

    const struct {
        const char* what;
        std::string file;
    } failures[] = {
        {"content the kit rejects", garbage},
        {"no known extension", unknown},
        {"an empty file", empty},
        {"a missing file", folder.Path("missing.png")},
        {"a name longer than 259 characters", tooLong},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        // Each failure starts from a picture with a texture, so the checks show that a failed load
        // also drops what was loaded before.
        ASSERT_TRUE(picture->LoadPicture(pngWithAlpha.c_str(), true, true, false, 0));
        EXPECT_FALSE(picture->LoadPicture(f.file.c_str(), true, true, false, 0));
        KGraphicD3DTestAccess access(picture);
        EXPECT_EQ(access.Texture(), nullptr);
        EXPECT_FALSE(access.HasPendingImage());
    }

    // Before any window has handed over its DirectDraw object and device.
    IDirectDraw7* ddraw = g_ddraw;
    g_ddraw = nullptr;
    EXPECT_FALSE(picture->LoadPicture(pngWithAlpha.c_str(), true, true, false, 0));
    EXPECT_STREQ(KGraphicD3DTestAccess(picture).FileName(), "");
    g_ddraw = ddraw;
}

TEST_F(LoadTest, FreePictureKeepsSizesNameAndSettings) {
    KGraphic* picture = NewPicture();
    picture->SetTextureQuality(true);
    ASSERT_TRUE(picture->LoadPicture(pngWithAlpha.c_str(), true, true, false, 0));
    int alive = d3d7::LiveObjectCount();
    // The second FreePicture must not release anything more: the live-object count drops by
    // exactly one.
    picture->FreePicture();
    picture->FreePicture();
    KGraphicD3DTestAccess access(picture);
    EXPECT_EQ(access.Texture(), nullptr);
    EXPECT_EQ(d3d7::LiveObjectCount(), alive - 1);
    EXPECT_EQ(picture->GetWidth(), 32.0f);
    EXPECT_EQ(access.TextureWidth(), 32.0f);
    EXPECT_EQ(std::string(access.FileName()), pngWithAlpha);
    // SetTextureQuality(true) shows up as filter mode 2 and survives the free.
    EXPECT_EQ(access.FilterMode(), 2);
}

TEST_F(LoadTest, ArrayPictureSwapsRedAndBlueAndKeepsNoReference) {
    // Memory bytes R, G, B, A: 0xAABBGGRR as a value.
    std::vector<uint32_t> red(16 * 16, 0xFF0000FFu);
    KGraphic* picture = NewPicture();
    picture->SetColorKey(true, 255, 0, 0);
    ASSERT_TRUE(picture->MakePictureFromArray(red.data(), 16, 16, false));
    KGraphicD3DTestAccess access(picture);
    IDirectDrawSurface7* texture = access.Texture();
    ASSERT_NE(texture, nullptr);
    DDSURFACEDESC2 desc = Describe(texture);
    EXPECT_EQ(desc.dwWidth, 16u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBAlphaBitMask, 0xFF000000u);
    // The colour key is red, yet the texel stays opaque: an array picture is expected to ignore
    // the key.
    EXPECT_EQ(Texel(texture, 0, 0), 0xFFFF0000u) << "opaque red, the colour key not applied";
    EXPECT_EQ(Texel(texture, 15, 15), 0xFFFF0000u);
    // The swap works on a copy; the source array keeps its value.
    EXPECT_EQ(red[0], 0xFF0000FFu) << "the caller's array is not changed";

    // A 3 x 2 array whose elements all differ: rows from the top, the exact size.
    std::vector<uint32_t> small = {0x11223344, 0x55667788, 0x99AABBCC, 0x01020304, 0x05060708, 0x090A0B0C};
    int alive = d3d7::LiveObjectCount();
    ASSERT_TRUE(picture->MakePictureFromArray(small.data(), 3, 2, true));
    // An unchanged count means the old 16 x 16 texture was released as the new one was made.
    EXPECT_EQ(d3d7::LiveObjectCount(), alive) << "the 16 x 16 texture was given back";
    texture = access.Texture();
    // An array texture takes the array's exact size, here 3 x 2, with no rounding to a power of
    // two.
    EXPECT_EQ(Describe(texture).dwWidth, 3u);
    EXPECT_EQ(Describe(texture).dwHeight, 2u);
    EXPECT_EQ(picture->GetWidth(), 3.0f);
    EXPECT_EQ(access.TextureHeight(), 2.0f);
    EXPECT_EQ(Texel(texture, 0, 0), 0x11443322u);
    EXPECT_EQ(Texel(texture, 2, 0), 0x99CCBBAAu);
    EXPECT_EQ(Texel(texture, 0, 1), 0x01040302u);
    EXPECT_EQ(Texel(texture, 2, 1), 0x090C0B0Au);
    EXPECT_STREQ(access.FileName(), "");

    // A null array, a zero width and a negative height are each refused.
    EXPECT_FALSE(picture->MakePictureFromArray(nullptr, 4, 4, true));
    EXPECT_FALSE(picture->MakePictureFromArray(small.data(), 0, 2, true));
    EXPECT_FALSE(picture->MakePictureFromArray(small.data(), 3, -1, true));
}

TEST_F(LoadTest, RegistryListsTheLivePicturesInConstructionOrder) {
    // The fixture's pictures are dropped first, so the registry starts empty and holds only what
    // this test makes.
    pictures.clear();
    std::vector<KGraphicD3D*> none;
    ASSERT_EQ(g_pictures, none);
    // Every order of deleting three pictures, checked after each deletion.
    std::vector<int> order = {0, 1, 2};
    // next_permutation starting from the sorted order {0, 1, 2} visits all six deletion orders
    // before it returns false.
    do {
        std::vector<std::unique_ptr<KGraphicD3D>> made;
        for (int i = 0; i < 3; i++)
            made.emplace_back(new KGraphicD3D());
        std::vector<KGraphicD3D*> live = {made[0].get(), made[1].get(), made[2].get()};
        EXPECT_EQ(g_pictures, live);
        for (int index : order) {
            // The expected list drops the deleted picture and keeps the others in their order of
            // construction.
            live.erase(std::find(live.begin(), live.end(), made[index].get()));
            made[index].reset();
            EXPECT_EQ(g_pictures, live);
        }
    } while (std::next_permutation(order.begin(), order.end()));

    // With g_useOpenGL at zero, the factory is expected to make a DirectX picture, which then
    // shows up in the registry.
    g_useOpenGL = 0;
    std::unique_ptr<KGraphic> fromFactory(CreateKGraphic());
    ASSERT_EQ(g_pictures.size(), 1u) << "the factory builds the DirectX picture when OpenGL is off";
    EXPECT_EQ(static_cast<KGraphic*>(g_pictures[0]), fromFactory.get());
}

TEST_F(LoadTest, LostTexturesComeBackFromTheirFilesAndArrays) {
    KGraphic* file16 = NewPicture();
    ASSERT_TRUE(file16->LoadPicture(pngWithAlpha.c_str(), false, true, false, 0));
    KGraphic* file32 = NewPicture();
    file32->SetColorKey(true, 0, 0, 0);
    ASSERT_TRUE(file32->LoadPicture(pngWithAlpha.c_str(), true, false, false, 0));
    std::string screenFile =
        WriteImage(folder, "screen.bmp", 800, 600, imagekit::FormatBmp, false, [](int x, int y) {
            return Rgba{x & 255, y & 255, 7, 255};
        });
    KGraphic* screenPicture = NewPicture();
    ASSERT_TRUE(screenPicture->LoadPicture(screenFile.c_str(), false, false, true, 0));
    uint32_t pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x80FFFFFF};
    KGraphic* array = NewPicture();
    ASSERT_TRUE(array->MakePictureFromArray(pixels, 2, 2, true));
    KGraphic* empty = NewPicture();

    // Nothing lost: nothing reloads.
    IDirectDrawSurface7* before = KGraphicD3DTestAccess(file16).Texture();
    // Both counters are global and may already have counts from earlier tests, so only their
    // changes are compared.
    const uint64_t restorations = g_pictureRestorations, reloads = g_picturesReloaded;
    // Without a loss, a restoration is counted but no picture is reloaded and the texture pointer
    // stays the same.
    RestoreAllPictures();
    EXPECT_EQ(KGraphicD3DTestAccess(file16).Texture(), before);
    EXPECT_EQ(g_pictureRestorations, restorations + 1);
    EXPECT_EQ(g_picturesReloaded, reloads);

    d3d7::ForceSurfaceLoss(screen.ddraw, true);
    EXPECT_EQ(before->IsLost(), DDERR_SURFACELOST);
    // After the restore the current-texture global is expected to be null, so it no longer points
    // at the lost texture.
    g_currentTexture = before;
    // The count must come back to this value, so each lost texture is released as its replacement
    // is made.
    int alive = d3d7::LiveObjectCount();
    RestoreAllPictures();

    KGraphicD3DTestAccess a16(file16), a32(file32), aScreen(screenPicture), aArray(array), aEmpty(empty);
    ASSERT_NE(a16.Texture(), nullptr);
    EXPECT_EQ(a16.Texture()->IsLost(), DD_OK);
    EXPECT_EQ(Describe(a16.Texture()).ddpfPixelFormat.dwRGBAlphaBitMask, 0xF000u)
        << "reloaded with its own flags";
    // Texel (3, 2) of Pattern: alpha 3 * 7 + 2 = 23, red 24, green 16 and blue 9 + 10 = 19, each
    // cut to its top four bits.
    EXPECT_EQ(Texel(a16.Texture(), 3, 2),
              uint32_t(((3 * 7 + 2) >> 4) << 12 | (24 >> 4) << 8 | (16 >> 4) << 4 | ((9 + 10) >> 4)));
    ASSERT_NE(a32.Texture(), nullptr);
    // Pattern(0, 0) is all zero, so with black as the key it is keyed again and stays 0x00000000.
    EXPECT_EQ(Texel(a32.Texture(), 0, 0), 0x00000000u) << "the black texel is keyed again";
    // Pattern(1, 0) is red 8, green 0, blue 3 and alpha 7. With 32 bits the file's alpha stays
    // even though keepAlpha was false.
    EXPECT_EQ(Texel(a32.Texture(), 1, 0), 0x07080003u);
    EXPECT_EQ(aScreen.Texture(), nullptr);
    ASSERT_NE(aScreen.ScreenTexture(0), nullptr) << "a screen picture comes back as one";
    ASSERT_NE(aScreen.ScreenTexture(1), nullptr);
    // Image pixel (100, 562) lies in the piece made of rows 512 to 600, at texel (100, 50) of
    // texture 1. Its red 100, green 50 and blue 7 become 12, 6 and 0 in five bits each.
    EXPECT_EQ(Texel(aScreen.ScreenTexture(1), 100, 50),
              uint32_t((100 >> 3) << 10 | (562 & 255) >> 3 << 5 | 7 >> 3))
        << "image pixel (100, 562) of piece 2, 16-bit as first loaded";
    ASSERT_NE(aArray.Texture(), nullptr) << "an array picture comes back from its kept texels";
    EXPECT_EQ(Texel(aArray.Texture(), 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Texel(aArray.Texture(), 1, 1), 0x80FFFFFFu);
    EXPECT_EQ(array->GetWidth(), 2.0f);
    EXPECT_EQ(aEmpty.Texture(), nullptr);
    EXPECT_EQ(g_currentTexture, nullptr);
    EXPECT_EQ(d3d7::LiveObjectCount(), alive) << "every texture made again in place of the lost one";
    EXPECT_EQ(g_pictureRestorations, restorations + 2);
    // The empty picture had nothing to reload, so only four reloads are counted.
    EXPECT_EQ(g_picturesReloaded, reloads + 4) << "the three file pictures and the array";
}

TEST_F(LoadTest, DrawingALostTextureReloadsItAndDrawsTheNewOne) {
    KGraphic* picture = NewPicture();
    ASSERT_TRUE(picture->LoadPicture(pngWithAlpha.c_str(), true, true, false, 0));
    uint32_t pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    KGraphic* array = NewPicture();
    ASSERT_TRUE(array->MakePictureFromArray(pixels, 2, 2, true));
    IDirectDrawSurface7* lost = KGraphicD3DTestAccess(picture).Texture();
    // While this reference is held, the lost surface cannot be freed and its address reused, so
    // the pointer comparison below stays meaningful.
    lost->AddRef(); // kept to tell it from the new one, released below
    d3d7::ForceSurfaceLoss(screen.ddraw, true);
    // Restoring the render target and then testing the cooperative level leaves the display
    // usable, so only the picture's texture is still lost when it is drawn.
    ASSERT_EQ(screen.target->Restore(), DD_OK);
    screen.ddraw->TestCooperativeLevel(); // the display is back: the loss is reported once
    screen.device->Forget();

    picture->SetAlphaMode(2); // pre-multiplied: the drawn colour is the texel's, whatever its alpha
    // The source rectangle is the whole 32 x 32 picture, drawn at (100, 50).
    picture->BlitAlpha(0, 0, 32, 32, 100, 50, false, false);
    IDirectDrawSurface7* reloaded = KGraphicD3DTestAccess(picture).Texture();
    ASSERT_NE(reloaded, nullptr);
    EXPECT_NE(reloaded, lost);
    ASSERT_EQ(screen.device->draws.size(), 1u);
    EXPECT_EQ(screen.device->draws[0].texture, reloaded)
        << "drawn with the reloaded texture, not the lost one";
    Rgba c = Pattern(5, 7);
    // Screen pixel (105, 57) shows texel (5, 7), which is red 40, green 56 and blue 50 with no
    // alpha byte.
    EXPECT_EQ(screen.Pixel(105, 57), uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b));
    // A return of zero means the picture released its own reference to the lost texture and only
    // this test's reference remained.
    EXPECT_EQ(lost->Release(), 0u);

    // An array picture comes back from its own texels at its first draw.
    screen.device->Forget();
    array->Blit(0, 0, 2, 2, 300, 300, false, false);
    ASSERT_NE(KGraphicD3DTestAccess(array).Texture(), nullptr);
    ASSERT_EQ(screen.device->draws.size(), 1u);
    // Pixel (300, 300) shows the array's first element, and (301, 301) shows its last, white.
    EXPECT_EQ(screen.Pixel(300, 300), 0xFF0000u);
    EXPECT_EQ(screen.Pixel(301, 301), 0xFFFFFFu);
}

// After a loss a picture holds again what it held last, wherever that came from.
TEST_F(LoadTest, LostPicturesComeBackAsTheyWereLastMade) {
    std::string yellowFile = WriteImage(folder, "yellow.png", 32, 32, imagekit::FormatPng, false,
                                        [](int, int) { return Rgba{255, 255, 0, 255}; });
    std::vector<uint32_t> red(16 * 16, 0xFF0000FFu); // memory order R, G, B, A
    // A file, then an array: the array comes back, not the file.
    KGraphic* fileThenArray = NewPicture();
    ASSERT_TRUE(fileThenArray->LoadPicture(yellowFile.c_str(), true, false, false, 0));
    // The array replaces the file's texture, and the restore is expected to follow the newer
    // source.
    ASSERT_TRUE(fileThenArray->MakePictureFromArray(red.data(), 16, 16, true));
    // An array, then a file: the file comes back.
    KGraphic* arrayThenFile = NewPicture();
    ASSERT_TRUE(arrayThenFile->MakePictureFromArray(red.data(), 16, 16, true));
    ASSERT_TRUE(arrayThenFile->LoadPicture(yellowFile.c_str(), true, false, false, 0));
    // A file, then a grab of the frame: the grab comes back.
    KGraphic* fileThenGrab = NewPicture();
    ASSERT_TRUE(fileThenGrab->LoadPicture(yellowFile.c_str(), true, false, false, 0));
    D3DRECT corner{0, 0, 10, 10};
    // Paints a 10 x 10 green square at the corner of the render target so the grab has a known
    // texel to check.
    screen.device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    ASSERT_TRUE(fileThenGrab->GrabBackBufferFiltered(nullptr));
    // The caller's array may be gone by the time of the loss.
    std::fill(red.begin(), red.end(), 0u);

    d3d7::ForceSurfaceLoss(screen.ddraw, true);
    ASSERT_EQ(screen.target->Restore(), DD_OK);
    RestoreAllPictures();

    KGraphicD3DTestAccess a(fileThenArray), b(arrayThenFile), c(fileThenGrab);
    ASSERT_NE(a.Texture(), nullptr);
    EXPECT_EQ(Describe(a.Texture()).dwWidth, 16u);
    // Still red even though the caller's array now holds zeros.
    EXPECT_EQ(Texel(a.Texture(), 15, 15), 0xFFFF0000u) << "red, as the array made it";
    EXPECT_EQ(fileThenArray->GetWidth(), 16.0f);
    ASSERT_NE(b.Texture(), nullptr);
    EXPECT_EQ(Describe(b.Texture()).dwWidth, 32u);
    EXPECT_EQ(Texel(b.Texture(), 31, 31), 0xFFFFFF00u) << "yellow, from the file";
    ASSERT_NE(c.Texture(), nullptr);
    // The grab takes the frame's width of 800, not a power of two.
    EXPECT_EQ(Describe(c.Texture()).dwWidth, 800u);
    EXPECT_EQ(Texel(c.Texture(), 5, 5), 0xFF00FF00u) << "the grabbed frame";
    // Outside the painted corner the grabbed frame is expected to be opaque black.
    EXPECT_EQ(Texel(c.Texture(), 50, 50), 0xFF000000u);
}

} // namespace
