/*
 * Places Mover things at random inside the 800 x 600 frame, bounces them one pixel a frame, and
 * maps alpha-mode option names to SetAlphaMode numbers.
 */
#include "tools/scenes/SceneKit.h"

#include <string>

void Mover::Place(SceneRandom& random, float size) {
    x = float(int(random.Between(0, 800 - size)));
    y = float(int(random.Between(0, 600 - size)));
    dx = random.Next() % 2 ? 1.0f : -1.0f;
    dy = random.Next() % 2 ? 1.0f : -1.0f;
}

void Mover::Move(float size) {
    x += dx;
    if (x >= 800 - size) dx = -1;
    else if (x <= 0) dx = 1;
    y += dy;
    if (y >= 600 - size) dy = -1;
    else if (y <= 0) dy = 1;
}

int AlphaModeNumber(const std::string& name) {
    if (name == "add") return 0;
    if (name == "premultiplied") return 2;
    if (name == "darken") return 3;
    // Any other name, "blend" included, gives 1.
    return 1;
}
