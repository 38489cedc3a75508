#include "CatchGame.h"

#include <algorithm>

namespace {
const float kBasketSpeed = 0.6f; // pixels per millisecond
const float kFirstFallSpeed = 0.12f;
const float kFallSpeedPerPoint = 0.01f;
const int kDropInterval = 800; // milliseconds
const int kSheetCells = 8;
const float kMostFallSpeed = 1.5f;
// Long steps are taken in slices short enough that nothing falls past the basket between two.
const int kLongestSlice = 16;
} // namespace

CatchGame::CatchGame(unsigned seed) : random(seed) {
    Restart();
}

void CatchGame::Restart() {
    basketX = (kWidth - kBasketWidth) / 2.0f;
    score = 0;
    missed = 0;
    lives = kLives;
    fallers.clear();
    untilNextDrop = 0;
}

void CatchGame::Drop() {
    std::uniform_int_distribution<int> column(0, kWidth - kSpriteSize);
    std::uniform_int_distribution<int> cell(0, kSheetCells - 1);
    fallers.push_back({float(column(random)), float(-kSpriteSize),
                       std::min(kMostFallSpeed, kFirstFallSpeed + kFallSpeedPerPoint * score),
                       float(kSpriteSize * cell(random)), float(kSpriteSize * cell(random))});
}

void CatchGame::Step(int milliseconds, int direction) {
    for (; milliseconds > 0; milliseconds -= kLongestSlice)
        Advance(std::min(milliseconds, kLongestSlice), direction);
}

void CatchGame::Advance(int milliseconds, int direction) {
    if (Over()) return;
    basketX =
        std::clamp(basketX + direction * kBasketSpeed * milliseconds, 0.0f, float(kWidth - kBasketWidth));

    untilNextDrop -= milliseconds;
    if (untilNextDrop <= 0) {
        Drop();
        untilNextDrop += kDropInterval;
    }

    for (Faller& faller : fallers)
        faller.y += faller.speed * milliseconds;
    // Caught when its middle is over the basket as it reaches the basket's top; missed once it
    // has left the screen.
    auto gone = [this](const Faller& faller) {
        float middle = faller.x + kSpriteSize / 2.0f;
        bool overBasket = middle >= basketX && middle <= basketX + kBasketWidth;
        if (faller.y + kSpriteSize >= kBasketTop && faller.y < kBasketTop && overBasket) {
            ++score;
            return true;
        }
        if (faller.y >= kHeight) {
            ++missed;
            --lives;
            return true;
        }
        return false;
    };
    fallers.erase(std::remove_if(fallers.begin(), fallers.end(), gone), fallers.end());
}
