#pragma once
// What the gateways refuse to pass on from the air, whatever the checks of
// the message say: a pager can send any bytes, and APRS-IS and tracking
// servers trust what a gate hands them.
#include <string_view>

namespace veltrin {

inline constexpr double kMaxPlausibleKmh = 2000.0;
inline constexpr double kMaxCourseDegrees = 360.0;

// Latitude within +-90 and longitude within +-180 degrees.
bool positionOnGlobe(double latitude, double longitude);
// Speed (km/h) and course (degrees) that a course/speed report may carry.
bool motionPlausible(double speedKmh, double courseDegrees);
// An APRS information field that carries a packet of another station
// (third-party format): a pager user may speak for their own call only.
bool isThirdPartyField(std::string_view information);

}  // namespace veltrin
