#pragma once
// The chart of frame rate against sprite count, one curve per back end. The layout is worked
// out here against a small drawing interface, so the engine draws it in the tool and a test
// can record it.
#include <string>
#include <vector>

struct ChartColour {
    float r, g, b;
};

struct ChartPoint {
    int sprites;
    double fps;
};

struct ChartSeries {
    std::string name;               // the back end, shown in the legend
    std::vector<ChartPoint> points; // any order; drawn by sprite count
    ChartColour colour;
};

// What the chart is drawn with; y is downward, text is white and placed by its top-left.
class ChartCanvas {
  public:
    virtual ~ChartCanvas() {}
    virtual void Rect(float x1, float y1, float x2, float y2, ChartColour colour) = 0;
    virtual void Line(float x1, float y1, float x2, float y2, ChartColour colour) = 0;
    virtual void Pixel(float x, float y, ChartColour colour) = 0;
    virtual void Text(const std::string& text, float x, float y) = 0;
    virtual float TextWidth(const std::string& text) = 0;
};

// Each back end's colour, distinct from each other, the axes and the background.
ChartColour SeriesColour(const std::string& backend);

// Axis divisions: 0, step, 2 step ... up to the first multiple of step at or above maxValue,
// step being 1, 2 or 5 times a power of ten, chosen for at most maxTicks divisions.
std::vector<double> AxisTicks(double maxValue, int maxTicks);

// The plot area inside a width x height chart.
struct ChartArea {
    float left, top, right, bottom;
};
ChartArea PlotArea(int width, int height);

// Draws the whole chart: background, grid, axes with numbered ticks and titles, a curve with
// markers per series, and a legend naming the series.
void DrawChart(ChartCanvas& canvas, const std::vector<ChartSeries>& series, int width, int height);

// The frame-time chart: each run's frame times against frame number, so stutter and warm-up
// show as spikes and slopes.
struct FrameSeries {
    std::string name;            // the run, shown in the legend ("dx 50000")
    std::vector<double> frameMs; // in order
    ChartColour colour;
};

// The index-th of eight colours that tell runs apart, on the background and from each other.
ChartColour RunColour(size_t index);

// Background, grid, axes with numbered ticks and titles ("frame", "ms"), one curve per run and
// a legend on a backing of its own, so curves under it do not blur the names.
void DrawFrameChart(ChartCanvas& canvas, const std::vector<FrameSeries>& series, int width, int height);
