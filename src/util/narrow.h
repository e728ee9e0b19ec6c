// Integer conversions between widths that differ on one build and not on the
// other: size_t, ptrdiff_t and int are the same width on the 32-bit build
// only. Written as a template, the conversion neither warns as useless on the
// 32-bit build nor as narrowing on the 64-bit one; the caller states that the
// value fits.
#pragma once

template <typename To, typename From>
constexpr To Narrow(From value) {
  return static_cast<To>(value);
}
