// Catch, a small game on Quorrel's engine: move the basket with Left and Right to catch what
// falls. Return starts a new game once three things were missed; Escape or closing the window
// quits and prints the result.
//
//   quorrel-catch [--opengl] [--assets FOLDER]
//
// It draws through DirectX (Quorrel's software device) unless --opengl is given, and loads
// t1.png and font.tga from FOLDER, by default the folder it was started from.
#include <cstdio>
#include <cstring>
#include <string>

#include "CatchGame.h"
#include "app/BitmapFont.h"
#include "engine/core/Clock.h"
#include "engine/graphic/KGraphic.h"
#include "engine/window/KEvent.h"
#include "engine/window/KWindow.h"

namespace {

struct Keys {
    bool left = false, right = false, restart = false, quit = false;
};
Keys g_keys;

// Runs inside FlipBackBuffer, on the game's thread: it only records what was pressed.
bool OnEvent(KEvent* event) {
    if (event->type != KEventKeyDown && event->type != KEventKeyUp) return true;
    bool down = event->type == KEventKeyDown;
    switch (event->key) {
    case KKeyLeft:
        g_keys.left = down;
        break;
    case KKeyRight:
        g_keys.right = down;
        break;
    case KKeyReturn:
        g_keys.restart = g_keys.restart || down;
        break;
    case KKeyEscape:
        g_keys.quit = g_keys.quit || down;
        break;
    default:
        break;
    }
    return true;
}

KGraphic* LoadPicture(const std::string& path) {
    KGraphic* picture = CreateKGraphic();
    if (picture && picture->LoadPicture(path.c_str(), true, true, false, 0)) return picture;
    std::fprintf(stderr, "quorrel-catch: cannot load %s\n", path.c_str());
    delete picture;
    return nullptr;
}

void Draw(const CatchGame& game, KGraphic* sheet, const BitmapFont& font) {
    const float size = CatchGame::kSpriteSize;
    // Every sprite of the frame in one batch: the fallers, then the basket's two halves.
    sheet->BeginBatch();
    for (const Faller& faller : game.fallers)
        sheet->BlitBatched(faller.cellX, faller.cellY, faller.cellX + size, faller.cellY + size, faller.x,
                           faller.y, 1, 1, 0, 0);
    for (int half = 0; half < 2; ++half)
        sheet->BlitBatched(size * half, 0, size * (half + 1), size, game.basketX + size * half,
                           float(CatchGame::kBasketTop), 1, 1, 0, 0);
    sheet->EndBatch();

    char text[64];
    std::snprintf(text, sizeof text, "Score %d", game.score);
    DrawBitmapText(&font, text, 10, 10, 0, 1);
    std::snprintf(text, sizeof text, "Lives %d", game.lives);
    DrawBitmapText(&font, text, CatchGame::kWidth - 90, 10, 0, 1);
    if (game.Over()) {
        DrawBitmapText(&font, "Game over", 300, 250, 2, 2);
        DrawBitmapText(&font, "Return: play again   Escape: quit", 260, 300, 0, 1);
    }
}

} // namespace

int main(int argc, char** argv) {
    bool useOpenGL = false;
    std::string assets;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--opengl") == 0) {
            useOpenGL = true;
        } else if (std::strcmp(argv[i], "--assets") == 0 && i + 1 < argc) {
            assets = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--opengl] [--assets FOLDER]\n", argv[0]);
            return 2;
        }
    }
    if (assets.empty()) {
        assets = argv[0];
        std::string::size_type slash = assets.find_last_of('/');
        assets = slash == std::string::npos ? "." : assets.substr(0, slash);
    }

    InitEngine();
    KWindow* window = CreateKWindow(useOpenGL ? 1 : 0, 0);
    if (!window || !window->CreateGameWindow(CatchGame::kWidth, CatchGame::kHeight, -1, true, "Catch")) {
        std::fprintf(stderr, "quorrel-catch: cannot open the window\n");
        delete window;
        return 1;
    }
    window->SetMaxFrameRate(60);
    window->SetClearColor(0.05f, 0.07f, 0.15f, 1);
    window->SetEventCallback(OnEvent);

    KGraphic* sheet = LoadPicture(assets + "/t1.png");
    BitmapFont font;
    font.pages[0] = LoadPicture(assets + "/font.tga");
    font.glyphs = g_builtinGlyphs;
    if (!sheet || !font.pages[0]) {
        delete sheet;
        delete font.pages[0];
        font.pages[0] = nullptr;
        delete window;
        return 1;
    }

    CatchGame game(GetMilliseconds());
    uint32_t previous = GetMilliseconds();
    while (!window->IsQuit() && !g_keys.quit) {
        uint32_t now = GetMilliseconds();
        // Differences only: the clock wraps. A long stall (a dragged window) is not played out.
        int elapsed = int(uint32_t(now - previous));
        previous = now;
        if (elapsed > 100) elapsed = 100;

        if (game.Over() && g_keys.restart) game.Restart();
        g_keys.restart = false;
        game.Step(elapsed, int(g_keys.right) - int(g_keys.left));

        window->SetWorldView(0, 0, 0, 1, true);
        Draw(game, sheet, font);
        window->FlipBackBuffer(true, true);
    }

    std::printf("score %d, missed %d, basket at %d\n", game.score, game.missed, int(game.basketX));
    // Pictures go before their window.
    delete sheet;
    delete font.pages[0];
    font.pages[0] = nullptr;
    delete window;
    return 0;
}
