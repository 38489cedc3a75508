#pragma once
// The software device's rasteriser: draws screen-space points, lines and triangles into memory
// surfaces, following Direct3D 7's rules (pixel centres at integer coordinates, the top-left fill
// rule, affine texture mapping, stage 0 modulating texture and diffuse, alpha blending).
//
// Draw picks, once per call, an inner loop specialised for the state combination; DrawReference
// is the plain scalar rasteriser that defines the results. Both give exactly the same pixels.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace d3d7 {

enum class PixelFormat : uint8_t {
    R5G6B5,   // render targets
    X8R8G8B8, // render targets
    A8R8G8B8, // textures
    A4R4G4B4, // textures
    X1R5G5B5, // textures
};

// A surface's memory: rows of pitch bytes, the top row first.
struct PixelBuffer {
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    PixelFormat format = PixelFormat::X8R8G8B8;
};

enum class Blend : uint8_t { Zero, One, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha };
enum class Filter : uint8_t { Point, Linear };
enum class Address : uint8_t { Wrap, Clamp };
enum class Topology : uint8_t { PointList, LineList, TriangleList, TriangleStrip };

struct RasterState {
    // Null: the primitives take the diffuse colour alone.
    const PixelBuffer* texture = nullptr;
    Filter magFilter = Filter::Point;
    Filter minFilter = Filter::Point;
    Address addressU = Address::Wrap;
    Address addressV = Address::Wrap;
    bool blend = false;
    Blend source = Blend::One;
    Blend destination = Blend::Zero;
    // The viewport: pixels outside [left, right) × [top, bottom) are never written.
    int clipLeft = 0;
    int clipTop = 0;
    int clipRight = 0;
    int clipBottom = 0;
};

// A vertex already transformed to the target's pixel coordinates.
struct ScreenVertex {
    float x, y;
    uint32_t diffuse; // 0xAARRGGBB
    float u, v;       // texture coordinates, 0..1 across the texture
};

void Draw(const PixelBuffer& target, const RasterState& state, Topology topology,
          const ScreenVertex* vertices, int count);
void DrawReference(const PixelBuffer& target, const RasterState& state, Topology topology,
                   const ScreenVertex* vertices, int count);

// Which paths Draw took, for tests and profiling. Draw adds to the counts; it never resets them.
struct DrawStats {
    int rectangles = 0;         // triangle pairs drawn by the rectangle span loop
    int directRectangles = 0;   // of those, rectangles whose spans read texture rows in place
    int preparedRectangles = 0; // of those, rectangles that read the call's prepared texels
    int triangles = 0;          // triangles drawn by the general span loop
    int fragments = 0;          // pixels of points and lines
};
void Draw(const PixelBuffer& target, const RasterState& state, Topology topology,
          const ScreenVertex* vertices, int count, DrawStats* stats);

class DrawList;

// How many bands of rows a list's rows are drawn in: at least one per thread, a whole number per
// thread, and enough that a band of rows rowBytes long fills at most half of cacheBytes (0:
// unknown, one band per thread). A sprite across a band's edge is set up in each band it meets,
// so more bands cost a little each; what they buy is a band's target rows staying in the cache
// while its sprites are drawn.
int BandCount(int threads, int rows, long rowBytes, long cacheBytes);

// Draws kept until the list is drawn, then taken apart once each (positions snapped, rectangles
// found, inner loops chosen, textures prepared) and drawn into horizontal bands of their targets,
// possibly on several threads at once. Each band draws every entry in order, clipped to its rows, so every
// pixel ends exactly as drawing the entries one after another with Draw leaves it. Textures and targets are
// read when the list is drawn, not when it is filled: they must stay until then.
class DrawList {
  public:
    struct Entry;
    DrawList();
    ~DrawList();
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    void Add(const PixelBuffer& target, const RasterState& state, Topology topology,
             const ScreenVertex* vertices, int count);
    // The same, taking the vertices over: vertices is left with other contents to reuse.
    void Add(const PixelBuffer& target, const RasterState& state, Topology topology,
             std::vector<ScreenVertex>& vertices);
    // Sets the target's pixels [left, right) × [top, bottom) (clipped to it) to a stored value.
    void AddFill(const PixelBuffer& target, int left, int top, int right, int bottom, uint32_t value);
    bool Empty() const;
    // Forgets the entries (keeping their memory for the next ones).
    void Clear();
    // Every row, split into bands between the worker threads (Performance.h). The entries are
    // taken apart first, on the same threads.
    void DrawAll(DrawStats* stats);

  private:
    Entry& Next();
    Entry* Begin(const PixelBuffer& target, const RasterState& state, Topology topology);
    void AddPieces(Entry& first, const PixelBuffer& target, const RasterState& state);
    std::vector<std::unique_ptr<Entry>> entries_;
    size_t used_ = 0;
};

} // namespace d3d7
