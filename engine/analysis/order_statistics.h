#pragma once
// Order statistics by index after partial sorting. The analysis code picks one element of a
// list (never an interpolated value), so medians and quantiles are always measured values.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace plab::analysis {

// The element that would sit at `index` if `values` were sorted ascending. Reorders
// `values`; index must be below values.size().
template <class T>
T elementAt(std::vector<T>& values, std::size_t index) {
    const auto nth = values.begin() + static_cast<std::ptrdiff_t>(index);
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

// The element at floor((n - 1) * percent / 100). Integer arithmetic keeps the index exact,
// where (n - 1) * 0.95 in floating point could land a hair below a whole number.
// NaN for an empty list.
inline double quantile(std::vector<double>& values, std::size_t percent) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    return elementAt(values, (values.size() - 1) * percent / 100);
}

// The lower of the two middle elements for an even count; NaN for an empty list.
inline double lowerMedian(std::vector<double>& values) { return quantile(values, 50); }

// The upper of the two middle elements for an even count (index n / 2).
template <class T>
T upperMedian(std::vector<T>& values) {
    return elementAt(values, values.size() / 2);
}

}  // namespace plab::analysis
