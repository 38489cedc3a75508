/*
 * Lays out two charts, frame rate against sprite count and frame time by frame, as calls on a
 * ChartCanvas, so whatever implements the canvas decides how they become pixels. Each drawing
 * function takes its plot rectangle from PlotArea, paints the background and a title centred over
 * the plot, finds the data's largest values and turns them into tick lists with AxisTicks. Data
 * maps to pixels by scaling against the last tick, so the top tick sits on the area's edge. Grid
 * and axes go down before the curves and the legend last, so the legend lies on top. Colours come
 * from fixed tables.
 */
#include "tools/Chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const ChartColour kBackground{0.06f, 0.07f, 0.09f};
const ChartColour kGrid{0.22f, 0.23f, 0.26f};
const ChartColour kAxis{0.85f, 0.85f, 0.85f};
const float kTextHeight = 14; // the program's font: lower-case letters and digits stand 14 pixels

// %g gives the short form of a tick: 200 prints as "200", 0.5 as "0.5", and a million as "1e+06".
std::string TickLabel(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

void DrawBackground(ChartCanvas& canvas, const ChartArea& area, int width, int height,
                    const std::string& title) {
    canvas.Rect(0, 0, float(width), float(height), kBackground);
    // Centred over the plot area, not the whole chart, so the title lines up with the axes rather
    // than the canvas.
    canvas.Text(title, (area.left + area.right - canvas.TextWidth(title)) / 2, 18);
}

// Grid, ticks with their numbers, the two axes and their titles, for ticks starting at 0.
void DrawAxes(ChartCanvas& canvas, const ChartArea& area, const std::vector<double>& xTicks,
              const std::vector<double>& yTicks, const std::string& xTitle, const std::string& yTitle) {
    // The last tick is the axis's full length. AxisTicks always returns at least two ticks ending
    // above 0, so these divisions are defined.
    const double xMax = xTicks.back(), yMax = yTicks.back();
    for (double tick : xTicks) {
        float x = float(area.left + (area.right - area.left) * tick / xMax);
        // No grid line at 0, where the axis itself is drawn.
        if (tick > 0) canvas.Line(x, area.top, x, area.bottom, kGrid);
        canvas.Line(x, area.bottom, x, area.bottom + 5, kAxis);
        std::string label = TickLabel(tick);
        canvas.Text(label, x - canvas.TextWidth(label) / 2, area.bottom + 10);
    }
    for (double tick : yTicks) {
        float y = float(area.bottom - (area.bottom - area.top) * tick / yMax);
        if (tick > 0) canvas.Line(area.left, y, area.right, y, kGrid);
        canvas.Line(area.left - 5, y, area.left, y, kAxis);
        std::string label = TickLabel(tick);
        // Labels are right-aligned 10 pixels left of the axis and raised by half the text height,
        // so each one centres on its tick.
        canvas.Text(label, area.left - 10 - canvas.TextWidth(label), y - kTextHeight / 2);
    }
    // Two pixels wide, so they read above the grid.
    canvas.Rect(area.left - 1, area.top, area.left + 1, area.bottom + 1, kAxis);
    canvas.Rect(area.left - 1, area.bottom - 1, area.right, area.bottom + 1, kAxis);
    canvas.Text(xTitle, (area.left + area.right) / 2 - canvas.TextWidth(xTitle) / 2, area.bottom + 36);
    // The y title sits above the plot area, right-aligned with the tick labels.
    canvas.Text(yTitle, area.left - 10 - canvas.TextWidth(yTitle), area.top - 34);
}

} // namespace

ChartColour RunColour(size_t index) {
    static const ChartColour colours[] = {
        {1.0f, 0.55f, 0.1f},  // orange
        {0.2f, 0.75f, 1.0f},  // sky blue
        {0.6f, 0.9f, 0.3f},   // green
        {1.0f, 0.35f, 0.6f},  // pink
        {1.0f, 0.9f, 0.2f},   // yellow
        {0.7f, 0.5f, 1.0f},   // violet
        {0.3f, 0.95f, 0.85f}, // turquoise
        {0.95f, 0.3f, 0.25f}, // red
    };
    // The index wraps around the eight colours: run 9 gets sky blue again, the same as run 1.
    return colours[index % (sizeof(colours) / sizeof(colours[0]))];
}

void DrawFrameChart(ChartCanvas& canvas, const std::vector<FrameSeries>& series, int width, int height) {
    const ChartArea area = PlotArea(width, height);
    DrawBackground(canvas, area, width, height, "frame time by frame");

    size_t maxFrames = 0;
    double maxMs = 0;
    for (const FrameSeries& one : series) {
        maxFrames = std::max(maxFrames, one.frameMs.size());
        for (double ms : one.frameMs)
            maxMs = std::max(maxMs, ms);
    }
    // Frames are numbered from 1, so the last frame lands at x = maxFrames. The floor of 2 gives
    // an empty or one-frame chart an axis longer than 0.
    const std::vector<double> xTicks = AxisTicks(double(std::max<size_t>(maxFrames, 2)), 6);
    // 5 % of headroom keeps the tallest spike off the top edge. The 0.001 floor keeps AxisTicks
    // from receiving 0 when there are no frames or every time is zero.
    const std::vector<double> yTicks = AxisTicks(std::max(maxMs * 1.05, 0.001), 6);
    DrawAxes(canvas, area, xTicks, yTicks, "frame", "ms");
    const double xMax = xTicks.back(), yMax = yTicks.back();
    auto X = [&](double frame) { return float(area.left + (area.right - area.left) * frame / xMax); };
    auto Y = [&](double ms) { return float(area.bottom - (area.bottom - area.top) * ms / yMax); };

    for (const FrameSeries& one : series) {
        // Frames numbered from 1; a lone frame is a dot. Two pixels thick: thin enough that
        // thousands of frames still show their spikes.
        if (one.frameMs.size() == 1)
            canvas.Rect(X(1) - 2, Y(one.frameMs[0]) - 2, X(1) + 2, Y(one.frameMs[0]) + 2, one.colour);
        // Segment i joins frame i (index i - 1) to frame i + 1. Each segment is drawn twice, the
        // second copy one pixel lower.
        for (size_t i = 1; i < one.frameMs.size(); ++i)
            for (float shift : {0.0f, 1.0f})
                canvas.Line(X(double(i)), Y(one.frameMs[i - 1]) + shift, X(double(i + 1)),
                            Y(one.frameMs[i]) + shift, one.colour);
    }

    float nameWidth = 0;
    for (const FrameSeries& one : series)
        nameWidth = std::max(nameWidth, canvas.TextWidth(one.name));
    // The legend's width follows the longest name. 44 pixels cover the 22-pixel swatch, the gap
    // before the text and the margin.
    const float legendRight = area.right - 8, legendLeft = legendRight - 44 - nameWidth;
    float legendTop = area.top + 8;
    // The backing needs at least one row. With no series its bottom would lie above its top.
    if (!series.empty())
        canvas.Rect(legendLeft - 6, legendTop - 6, legendRight + 2, legendTop + 22 * float(series.size()) - 2,
                    kBackground);
    for (const FrameSeries& one : series) {
        canvas.Rect(legendLeft, legendTop + 3, legendLeft + 22, legendTop + 11, one.colour);
        canvas.Text(one.name, legendLeft + 30, legendTop);
        legendTop += 22;
    }
}

ChartColour SeriesColour(const std::string& backend) {
    if (backend == "gl") return {1.0f, 0.55f, 0.1f}; // orange
    if (backend == "dx") return {0.2f, 0.75f, 1.0f}; // sky blue
    // Any other back end falls through to green.
    return {0.6f, 0.9f, 0.3f};
}

std::vector<double> AxisTicks(double maxValue, int maxTicks) {
    // The negated test also catches NaN, so zero, negative and NaN maxima all become 1.
    if (!(maxValue > 0)) maxValue = 1;
    if (maxTicks < 1) maxTicks = 1;
    // Worked example: maxValue 1050 with maxTicks 6 gives 175 per tick, so the magnitude is 100.
    // Step 100 needs 11 divisions, too many; step 200 needs 6, so the ticks run 0, 200 … 1200.
    // Factor 10 always fits, because 10 × magnitude exceeds maxValue / maxTicks.
    double magnitude = std::pow(10.0, std::floor(std::log10(maxValue / maxTicks)));
    double step = magnitude;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * magnitude;
        // The 1e-9 stops an exact multiple, such as 1000 over step 200, from rounding up to an
        // extra division through floating-point noise.
        if (std::ceil(maxValue / step - 1e-9) <= maxTicks) break;
    }
    int divisions = int(std::ceil(maxValue / step - 1e-9));
    std::vector<double> ticks;
    for (int i = 0; i <= divisions; ++i)
        ticks.push_back(i * step);
    return ticks;
}

ChartArea PlotArea(int width, int height) {
    // Margins: 90 pixels on the left for tick labels, 60 on top for the title and the y title, 40
    // on the right, and 80 below for tick labels and the x title.
    return {90.0f, 60.0f, float(width) - 40.0f, float(height) - 80.0f};
}

void DrawChart(ChartCanvas& canvas, const std::vector<ChartSeries>& series, int width, int height) {
    const ChartArea area = PlotArea(width, height);
    DrawBackground(canvas, area, width, height, "frame rate against sprite count");

    int maxSprites = 0;
    double maxFps = 0;
    for (const ChartSeries& one : series)
        for (const ChartPoint& point : one.points) {
            maxSprites = std::max(maxSprites, point.sprites);
            maxFps = std::max(maxFps, point.fps);
        }
    // The x axis spans at least 100 sprites and has at most 5 divisions.
    const std::vector<double> xTicks = AxisTicks(std::max(maxSprites, 100), 5);
    const std::vector<double> yTicks = AxisTicks(std::max(maxFps * 1.05, 1.0), 6);
    const double xMax = xTicks.back(), yMax = yTicks.back();
    auto X = [&](double sprites) { return float(area.left + (area.right - area.left) * sprites / xMax); };
    auto Y = [&](double fps) { return float(area.bottom - (area.bottom - area.top) * fps / yMax); };

    DrawAxes(canvas, area, xTicks, yTicks, "sprites", "fps");

    for (const ChartSeries& one : series) {
        // The points are sorted on a copy, so a series given in any order still draws a curve that
        // runs left to right.
        std::vector<ChartPoint> points = one.points;
        std::sort(points.begin(), points.end(),
                  [](const ChartPoint& a, const ChartPoint& b) { return a.sprites < b.sprites; });
        // Lines shifted a pixel each way make a curve about three pixels wide at any slope.
        const float shifts[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (size_t i = 1; i < points.size(); ++i)
            for (const auto& shift : shifts)
                canvas.Line(X(points[i - 1].sprites) + shift[0], Y(points[i - 1].fps) + shift[1],
                            X(points[i].sprites) + shift[0], Y(points[i].fps) + shift[1], one.colour);
        for (const ChartPoint& point : points) {
            float x = X(point.sprites), y = Y(point.fps);
            // An 8-pixel square with a background-coloured centre pixel marks each measured point.
            canvas.Rect(x - 4, y - 4, x + 4, y + 4, one.colour);
            canvas.Pixel(x, y, kBackground);
        }
    }

    float legendTop = area.top + 10;
    // The legend here sits a fixed 110 pixels from the right and has no backing, unlike the frame
    // chart's.
    float legendLeft = area.right - 110;
    for (const ChartSeries& one : series) {
        canvas.Rect(legendLeft, legendTop + 3, legendLeft + 22, legendTop + 11, one.colour);
        canvas.Text(one.name, legendLeft + 30, legendTop);
        legendTop += 22;
    }
}
