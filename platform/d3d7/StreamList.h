#pragma once
// A list that one thread fills and other threads read once soon after, over and over, frame by
// frame. Its elements are written past this core's caches (non-temporal stores): the lines were
// read by the other threads last time, and an ordinary store would first have to take each line
// back from them, which stalls the writer. Call Publish before the list is read elsewhere.
#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

namespace d3d7 {

template <class T> class StreamList {
    static_assert(sizeof(T) % 16 == 0 && alignof(T) >= 16 && std::is_trivially_copyable_v<T>,
                  "elements are written in aligned blocks of 16 bytes");

  public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](size_t i) const { return data_[i]; }
    void clear() { size_ = 0; }

    void push_back(const T& value) {
        if (size_ == capacity_) Grow();
        const auto* from = reinterpret_cast<const __m128i*>(&value);
        auto* to = reinterpret_cast<__m128i*>(data_.get() + size_);
        for (size_t k = 0; k < sizeof(T) / 16; ++k)
            _mm_stream_si128(to + k, _mm_loadu_si128(from + k));
        ++size_;
    }

    // Makes what was pushed visible to other threads in the order it was written.
    static void Publish() { _mm_sfence(); }

  private:
    void Grow() {
        const size_t capacity = std::max<size_t>(64, capacity_ * 2);
        std::unique_ptr<T[]> bigger(new T[capacity]);
        if (size_ > 0) std::memcpy(static_cast<void*>(bigger.get()), data_.get(), size_ * sizeof(T));
        data_ = std::move(bigger);
        capacity_ = capacity;
    }

    std::unique_ptr<T[]> data_;
    size_t size_ = 0, capacity_ = 0;
};

} // namespace d3d7
