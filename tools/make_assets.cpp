// quorrel-make-assets: writes the program's sprite sheet (assets/t1.png), its font picture
// (assets/font.tga), the glyph table that goes with the font (app/BuiltinGlyphs.cpp) and the
// program's icon at each of its sizes (assets/icons/quorrel-SIZE.png).
// The output depends on nothing but the font file, so a second run gives the same bytes.
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/imagekit/Image.h"
#include "tools/FontSheet.h"
#include "tools/Icon.h"
#include "tools/SpriteSheet.h"

namespace {

constexpr const char* DefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool MakeFolder(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    return mkdir(path.c_str(), 0777) == 0;
}

bool SavePicture(const std::vector<uint8_t>& bgra, int width, int height, const std::string& file,
                 int format) {
    imagekit::Image image;
    return image.CreateFromArray(bgra.data(), width, height, 32, width * 4, true /* top row first */) &&
           image.Save(file.c_str(), format);
}

bool WriteText(const std::string& file, const std::string& text) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr,
                     "usage: %s OUTPUT_ROOT [FONT_FILE]\n"
                     "writes OUTPUT_ROOT/assets/t1.png, OUTPUT_ROOT/assets/font.tga,\n"
                     "OUTPUT_ROOT/app/BuiltinGlyphs.cpp and OUTPUT_ROOT/assets/icons/quorrel-SIZE.png;\n"
                     "the font defaults to %s\n",
                     argv[0], DefaultFont);
        return 2;
    }
    const std::string root = argv[1];
    const char* fontFile = argc == 3 ? argv[2] : DefaultFont;
    // Everything is made before anything is written, so a failure leaves no mixed set behind.
    const std::vector<uint8_t> sprites = PaintSpriteSheet();
    std::vector<std::vector<uint8_t>> icons;
    for (int size : IconSizes)
        icons.push_back(PaintIcon(size));
    FontSheet font;
    std::string error;
    if (!BuildFontSheet(fontFile, font, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // White ink whose alpha is the coverage, on transparent black.
    std::vector<uint8_t> bgra(font.coverage.size() * 4, 0);
    for (size_t i = 0; i < font.coverage.size(); ++i) {
        if (font.coverage[i] == 0) continue;
        bgra[i * 4] = bgra[i * 4 + 1] = bgra[i * 4 + 2] = 255;
        bgra[i * 4 + 3] = font.coverage[i];
    }

    if (!MakeFolder(root) || !MakeFolder(root + "/assets") || !MakeFolder(root + "/app") ||
        !MakeFolder(root + "/assets/icons")) {
        std::fprintf(stderr, "cannot make the output folders under %s\n", root.c_str());
        return 1;
    }
    const std::string spriteFile = root + "/assets/t1.png";
    if (!SavePicture(sprites, SpriteSheetSize, SpriteSheetSize, spriteFile, imagekit::FormatPng)) {
        std::fprintf(stderr, "cannot write %s\n", spriteFile.c_str());
        return 1;
    }
    const std::string fontPicture = root + "/assets/font.tga";
    if (!SavePicture(bgra, font.width, font.height, fontPicture, imagekit::FormatTga)) {
        std::fprintf(stderr, "cannot write %s\n", fontPicture.c_str());
        return 1;
    }
    for (size_t i = 0; i < icons.size(); ++i) {
        const int size = IconSizes[i];
        const std::string iconFile = root + "/assets/icons/quorrel-" + std::to_string(size) + ".png";
        if (!SavePicture(icons[i], size, size, iconFile, imagekit::FormatPng)) {
            std::fprintf(stderr, "cannot write %s\n", iconFile.c_str());
            return 1;
        }
    }
    const std::string tableFile = root + "/app/BuiltinGlyphs.cpp";
    if (!WriteText(tableFile, GlyphTableSource(font))) {
        std::fprintf(stderr, "cannot write %s\n", tableFile.c_str());
        return 1;
    }
    return 0;
}
