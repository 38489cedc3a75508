// text: screens of bitmap text in several colours: many small glyph blits, tinted.
#include <string>

#include "app/BitmapFont.h"
#include "engine/graphic/KGraphic.h"
#include "tools/scenes/SceneKit.h"
#include "tools/scenes/SceneList.h"

namespace {

// Eight tints, one for each allowed value of the colours option: row % colours always picks an
// index below 8.
const float kColours[][3] = {{1, 1, 1}, {1, 0.4f, 0.3f}, {0.4f, 1, 0.4f}, {0.4f, 0.6f, 1},
                             {1, 1, 0.3f}, {1, 0.5f, 1}, {0.3f, 1, 1}, {1, 0.7f, 0.2f}};

class Text : public SceneDraw {
  public:
    explicit Text(const SceneSettings& settings)
        : lines(int(settings.Int("lines"))), colours(int(settings.Int("colours"))) {}

    bool Start(const SceneContext& context, unsigned seed, std::string*) override {
        font = context.font;
        SceneRandom random(seed);
        // sizeof - 1 leaves out the string's terminating zero, so that character never lands on
        // the page.
        const char letters[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 .,;:!?";
        // The page is 400 characters long so that an 80-character line starting anywhere below 300
        // stays inside it: the last possible line ends at 379.
        for (int i = 0; i < 400; ++i)
            page += letters[size_t(random.Next()) % (sizeof(letters) - 1)];
        return true;
    }

    void DrawFrame() override {
        KGraphic* glyphs = font->pages[0];
        // The lines share the frame's height evenly: 30 lines give 20 pixels a row.
        const float rowHeight = 600.0f / float(lines);
        for (int row = 0; row < lines; ++row) {
            const float* c = kColours[row % colours];
            // The tint is set on the font's first page, the one whose glyphs are drawn. It is put
            // back to white after the rows, so later users of the shared font draw untinted.
            glyphs->SetBlitColor(c[0], c[1], c[2], 1);
            // Each row starts 13 characters further along, and every row moves on by one character
            // a frame: row 2 at frame 5 starts at 31.
            const size_t start = size_t(row * 13 + frame) % 300;
            DrawBitmapText(font, page.substr(start, 80).c_str(), 4, float(row) * rowHeight, 0, 1);
        }
        glyphs->SetBlitColor(1, 1, 1, 1);
        ++frame;
    }

    // Counts 80 glyphs a line; a line starts below 300 on a 400-character page, so it always has
    // 80.
    int Items() const override { return lines * 80; }

  private:
    int lines, colours;
    int frame = 0;
    const BitmapFont* font = nullptr;
    std::string page;
};

} // namespace

SceneInfo TextScene() {
    return {"text",
            "screens of bitmap text (the program's font), a colour per line: many small tinted glyph blits",
            "",
            {{"lines", "30", "lines of 80 characters a screen", 1, 100}, {"colours", "4", "colours in turn", 1, 8}},
            {0, 5},
            {3, 1.0,
             "glyphs on whole pixels sample alike; the tint and blending round 1 apart (class B)"},
            MakeScene<Text>};
}
