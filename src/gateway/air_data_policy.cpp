#include "gateway/air_data_policy.h"

#include <cmath>

namespace veltrin {

// The air's units are 25/2^28 degree: a pole or the date line sent as
// exactly as they allow may come out a hair beyond.
constexpr double kUnitSlack = 1e-6;

bool positionOnGlobe(double latitude, double longitude)
{
    return std::fabs(latitude) <= 90.0 + kUnitSlack && std::fabs(longitude) <= 180.0 + kUnitSlack;
}

bool motionPlausible(double speedKmh, double courseDegrees)
{
    return speedKmh >= 0.0 && speedKmh <= kMaxPlausibleKmh && courseDegrees >= 0.0 &&
           courseDegrees <= kMaxCourseDegrees;
}

bool isThirdPartyField(std::string_view information)
{
    return !information.empty() && information.front() == '}';
}

}  // namespace veltrin
