#pragma once
// The rules of Catch, apart from drawing: things fall from the top of an 800 x 600 screen and
// the player moves a basket along the bottom to catch them. A catch scores a point; three
// misses end the game.
#include <random>
#include <vector>

struct Faller {
    float x, y;         // top-left corner, screen pixels
    float speed;        // pixels per millisecond
    float cellX, cellY; // the picture's cell in the sprite sheet
};

class CatchGame {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    static constexpr int kSpriteSize = 32;
    static constexpr int kBasketWidth = 2 * kSpriteSize;
    static constexpr int kBasketTop = kHeight - kSpriteSize - 16;
    static constexpr int kLives = 3;

    explicit CatchGame(unsigned seed);

    // A new game: basket in the middle, nothing falling, full lives.
    void Restart();
    // Moves everything on by milliseconds; direction is -1 (left), 0 or 1 (right).
    void Step(int milliseconds, int direction);

    bool Over() const { return lives <= 0; }

    float basketX = 0;
    int score = 0;
    int missed = 0;
    int lives = kLives;
    std::vector<Faller> fallers;

private:
    void Drop();
    void Advance(int milliseconds, int direction);

    std::mt19937 random;
    int untilNextDrop = 0;
};
