#pragma once
// Medians of block resamples of one sample of frame times, without copying its frames: the
// bootstrap behind a comparison's interval.
//
// The frames are cut into blocks of ceil(sqrt(n)) consecutive frames (the last may be
// shorter); a resample draws as many blocks as there are, with replacement. The frames are
// ranked by time once, and the ranks grouped into buckets of the block length; for each block,
// how many of its frames fall in each bucket or below is counted once (about n counts). A
// resample is then only how many times each block was drawn: its median's bucket is found by a
// binary search over those counts, and the median by a walk through that one bucket, about
// sqrt(n) log n steps instead of the n of copying the frames.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

size_t BlockLength(size_t frames); // ceil(sqrt(frames)), at least 1

class BlockResampler {
  public:
    // The frames must outlive the resampler and not be empty.
    explicit BlockResampler(const std::vector<double>& frames);

    size_t Blocks() const { return blocks_; }
    // One resample drawn with the generator: the nearest-rank median of its frames.
    double Median(std::mt19937_64& random);
    // The nearest-rank median of the resample that holds block i timesDrawn[i] times (one
    // count per block, not all zero).
    double MedianOf(const std::vector<uint32_t>& timesDrawn);

  private:
    size_t Block(uint32_t frame) const { return frame / length_; }
    size_t BlockSize(size_t block) const;
    size_t CountUpTo(size_t bucket) const;
    double MedianOfDrawn(size_t total);

    const std::vector<double>& frames_;
    const size_t n_, length_, blocks_;
    std::vector<uint32_t> order_; // frame indices by time
    std::vector<uint32_t> below_; // per block, per bucket: its frames in that bucket or below
    std::vector<uint32_t> drawn_; // per block: times drawn in this resample
    std::vector<size_t> picked_;  // the blocks drawn at least once
};
