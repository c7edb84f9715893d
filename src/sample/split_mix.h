#pragma once

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace vardeck::sample {

// splitmix64: a tiny generator whose numbers depend on its starting value alone. The
// standard library's distributions and std::shuffle may differ between
// implementations, so a sample made here is the same on every machine.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // A value from 0 to n - 1 (n of at least 1).
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(((Next() >> 32) * n) >> 32); }

    int Between(int low, int high) { return low + static_cast<int>(Below(static_cast<std::uint32_t>(high - low + 1))); }

    bool Percent(int chance) { return Below(100) < static_cast<std::uint32_t>(chance); }

    std::uint8_t Byte() { return static_cast<std::uint8_t>(Next() >> 56); }

    template <class T>
    void Shuffle(std::vector<T>& items) {
        for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[Below(static_cast<std::uint32_t>(i))]);
    }

    // count distinct indices below n, in random order.
    std::vector<std::size_t> Distinct(std::size_t n, std::size_t count) {
        std::vector<std::size_t> indices(n);
        std::iota(indices.begin(), indices.end(), std::size_t{0});
        if (count > n) count = n;
        for (std::size_t i = 0; i < count; ++i)
            std::swap(indices[i], indices[i + Below(static_cast<std::uint32_t>(n - i))]);
        indices.resize(count);
        return indices;
    }

private:
    std::uint64_t state_;
};

}  // namespace vardeck::sample
