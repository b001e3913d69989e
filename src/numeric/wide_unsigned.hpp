#pragma once
// Whole numbers wider than 64 bits, as 64-bit limbs, least significant
// first: the few exact steps that digit generation and the scaling by large
// powers of ten need.
#include <cstddef>
#include <cstdint>
#include <span>

namespace veltrane {

__extension__ typedef unsigned __int128 Uint128;

// limbs *= factor; gives the carry out of the top limb.
constexpr std::uint64_t multiplyLimbs(std::span<std::uint64_t> limbs, std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs) {
        const Uint128 product = static_cast<Uint128>(limb) * factor + carry;
        limb = static_cast<std::uint64_t>(product);
        carry = static_cast<std::uint64_t>(product >> 64);
    }
    return carry;
}

// The 64 bits of the number from bit `low` upwards (zeros past the top).
constexpr std::uint64_t limbBitsFrom(std::span<const std::uint64_t> limbs, int low) {
    const auto limb = static_cast<std::size_t>(low / 64);
    const int offset = low % 64;
    std::uint64_t bits = limb < limbs.size() ? limbs[limb] >> offset : 0;
    if (offset != 0 && limb + 1 < limbs.size()) bits |= limbs[limb + 1] << (64 - offset);
    return bits;
}

}  // namespace veltrane
