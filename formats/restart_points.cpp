#include "formats/restart_points.h"

#include <algorithm>
#include <utility>

namespace vantrim {

RestartPoints::RestartPoints(std::int64_t spacing, std::size_t limit)
    : spacing_(spacing > 0 ? spacing : 1), limit_(limit > 1 ? limit : 2) {}

bool RestartPoints::due(std::int64_t output) const { return untilDue(output) == 0; }

std::int64_t RestartPoints::untilDue(std::int64_t output) const {
    return std::max<std::int64_t>(0, spacing_ - (output - (points_.empty() ? 0 : points_.back().output)));
}

void RestartPoints::add(RestartPoint point) {
    points_.push_back(std::move(point));
    if (points_.size() < limit_) return;
    // Keeps the second, fourth, ... point: the gaps between those kept are at least twice the
    // spacing, as are the gaps to the points that follow.
    std::size_t kept = 0;
    for (std::size_t i = 1; i < points_.size(); i += 2) points_[kept++] = std::move(points_[i]);
    points_.resize(kept);
    spacing_ *= 2;
}

} // namespace vantrim
