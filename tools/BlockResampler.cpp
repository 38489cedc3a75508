/*
 * Estimates the median of frame times under block resampling: the frames are cut into consecutive
 * blocks of about the square root of their count, and each resample draws that many blocks with
 * replacement and takes the median of the frames they hold. The constructor ranks every frame once
 * and counts, per block, how many of its frames fall at or below each group of ranks, so a median
 * is found by binary search over those groups rather than by sorting each resample.
 */
#include "tools/BlockResampler.h"

#include <algorithm>
#include <cmath>

size_t BlockLength(size_t frames) {
    // For 10 frames, ceil(sqrt(10)) is 4, giving blocks of 4, 4 and 2; no frames still gives 1.
    return std::max<size_t>(1, size_t(std::ceil(std::sqrt(double(frames)))));
}

BlockResampler::BlockResampler(const std::vector<double>& frames)
    : frames_(frames), n_(frames.size()), length_(BlockLength(n_)), blocks_((n_ + length_ - 1) / length_),
      order_(n_), below_(blocks_ * blocks_, 0), drawn_(blocks_, 0) {
    for (size_t i = 0; i < n_; ++i)
        order_[i] = uint32_t(i);
    // stable_sort keeps equal times in index order, so the ranks are the same on every run.
    std::stable_sort(order_.begin(), order_.end(),
                     [&](uint32_t x, uint32_t y) { return frames_[x] < frames_[y]; });
    for (size_t rank = 0; rank < n_; ++rank)
        ++below_[Block(order_[rank]) * blocks_ + rank / length_];
    for (size_t block = 0; block < blocks_; ++block)
        for (size_t bucket = 1; bucket < blocks_; ++bucket)
            below_[block * blocks_ + bucket] += below_[block * blocks_ + bucket - 1];
}

size_t BlockResampler::BlockSize(size_t block) const {
    return std::min(length_, n_ - block * length_);
}

size_t BlockResampler::CountUpTo(size_t bucket) const {
    size_t count = 0;
    for (size_t block : picked_)
        count += size_t(drawn_[block]) * below_[block * blocks_ + bucket];
    return count;
}

double BlockResampler::Median(std::mt19937_64& random) {
    std::uniform_int_distribution<size_t> pick(0, blocks_ - 1);
    picked_.clear();
    size_t total = 0;
    for (size_t i = 0; i < blocks_; ++i) {
        const size_t block = pick(random);
        if (drawn_[block]++ == 0) picked_.push_back(block);
        total += BlockSize(block);
    }
    return MedianOfDrawn(total);
}

double BlockResampler::MedianOf(const std::vector<uint32_t>& timesDrawn) {
    picked_.clear();
    size_t total = 0;
    for (size_t block = 0; block < blocks_ && block < timesDrawn.size(); ++block) {
        drawn_[block] = timesDrawn[block];
        if (drawn_[block] > 0) picked_.push_back(block);
        total += size_t(drawn_[block]) * BlockSize(block);
    }
    return MedianOfDrawn(total);
}

double BlockResampler::MedianOfDrawn(size_t total) {
    // A total of 9 gives the 5th frame and a total of 10 also the 5th, the lower of the middle
    // two.
    const size_t wanted = (total + 1) / 2; // the median's place among the drawn frames, from 1
    // The first bucket with the median in it or below.
    size_t low = 0, high = blocks_ - 1;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (CountUpTo(middle) >= wanted)
            high = middle;
        else
            low = middle + 1;
    }
    // Within it, frame by frame in order of time, each as often as its block was drawn.
    size_t remaining = wanted - (low > 0 ? CountUpTo(low - 1) : 0);
    const size_t end = std::min(n_, (low + 1) * length_);
    double median = frames_[order_[end - 1]];
    for (size_t rank = low * length_; rank < end; ++rank) {
        const size_t times = drawn_[Block(order_[rank])];
        if (times >= remaining) {
            median = frames_[order_[rank]];
            break;
        }
        remaining -= times;
    }
    // drawn_ returns to all zeros, which the == 0 test in Median relies on to list each picked
    // block once.
    for (size_t block : picked_)
        drawn_[block] = 0;
    return median;
}
