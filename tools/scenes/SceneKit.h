#pragma once
// What several scenes share: a generator that every system runs alike, things bouncing around
// the 800 x 600 frame, and the factory each scene's SceneInfo names.
#include <cstdint>
#include <memory>

#include "tools/scenes/Scene.h"

// The C library's rand differs between systems; the scenes' own things must not.
class SceneRandom {
  public:
    explicit SceneRandom(uint32_t seed) : state(seed) {}
    int Next() { // 0..32767
        state = state * 1103515245u + 12345u;
        return int((state >> 16) & 0x7FFF);
    }
    float Between(float low, float high) { return low + (high - low) * float(Next()) / 32767.0f; }

  private:
    uint32_t state;
};

// A thing moving one step a frame within [0, 800 - size) x [0, 600 - size), turning at the edges.
struct Mover {
    float x = 0, y = 0, dx = 1, dy = 1;
    void Place(SceneRandom& random, float size);
    void Move(float size);
};

// SetAlphaMode's number for an alpha-mode option's value.
int AlphaModeNumber(const std::string& name); // "add" 0, "blend" 1, "premultiplied" 2, "darken" 3

template <typename T> std::unique_ptr<SceneDraw> MakeScene(const SceneSettings& settings) {
    return std::make_unique<T>(settings);
}
