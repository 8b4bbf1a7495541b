// Move profile: trapezoid when the move is long enough to reach the speed,
// triangle otherwise.

#include "core/motion/ProfileCalc.h"

#include <cmath>
#include <cstdio>

namespace dravolt {

namespace {

std::string formatLimit(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

std::string rateError(const char* name, double value) {
    // NaN fails every comparison, so it needs its own test to get this message; positive infinity
    // goes on to the range check below.
    if (std::isnan(value) || value <= 0)
        return std::string(name) + " must be greater than 0 (from " + formatLimit(kProfileMinRate) + " to " +
               formatLimit(kProfileMaxRate) + "): zero or less gives no profile";
    if (!(value >= kProfileMinRate && value <= kProfileMaxRate))
        return std::string(name) + " must be from " + formatLimit(kProfileMinRate) + " to " +
               formatLimit(kProfileMaxRate);
    return {};
}

bool validUnit(int unit) { return unit == kPerSecond || unit == kPerMinute; }

}  // namespace

std::string ProfileInputError(const ProfileInput& in) {
    // Units come first because CalcProfile divides by them; the first failing check decides the
    // message.
    if (!validUnit(in.speedUnit) || !validUnit(in.accelerationUnit) || !validUnit(in.decelerationUnit))
        return "A unit selector must be 1 (per second) or 60 (per minute)";
    if (auto e = rateError("Speed", in.speed); !e.empty())
        return e;
    if (auto e = rateError("Acceleration", in.acceleration); !e.empty())
        return e;
    if (auto e = rateError("Deceleration", in.deceleration); !e.empty())
        return e;
    if (in.pulsesPerRev < kProfileMinPpr || in.pulsesPerRev > kProfileMaxPpr)
        return "Pulses per revolution must be from 1 to 65535: zero gives no profile";
    return {};
}

ProfileResult CalcProfile(const ProfileInput& in) {
    ProfileResult r;
    r.error = ProfileInputError(in);
    if (!r.error.empty())
        return r;

    const double V = in.speed / in.speedUnit;
    const double A = in.acceleration / in.accelerationUnit;
    const double D = in.deceleration / in.decelerationUnit;
    const double N = in.pulsesPerRev;
    // The direction does not change the shape of the profile: work on the
    // magnitude (64-bit, so that -2^31 has one) and give the distances the sign back.
    const int64_t P = in.distance < 0 ? -static_cast<int64_t>(in.distance) : in.distance;
    const int64_t sign = in.distance < 0 ? -1 : 1;

    const double Vp = V * N;
    const double Ap = A * N;
    const double Dp = D * N;
    // Twice the acceleration and deceleration distances, cut toward zero. Kept
    // as doubles: for extreme inputs they pass any integer type, and then the
    // move is a triangle anyway.
    const double SA2 = std::trunc((Vp / Ap) * Vp);
    const double SD2 = std::trunc((Vp / Dp) * Vp);

    double ta, td, T, Vpk;
    int64_t Sa, Sd;
    // Both sides are doubled distances in pulses, so nothing is halved before the choice. With 10
    // rev/s, ramps of 100 rev/s per second and 1000 pulses per revolution, SA2 and SD2 are 1000
    // each: 5000 pulses give a trapezoid, 250 a triangle.
    if (SA2 + SD2 > 2.0 * static_cast<double>(P)) {
        r.triangle = true;
        Sd = static_cast<int64_t>(std::trunc(static_cast<double>(P) * (Ap / (Ap + Dp))));
        // Taking the remainder keeps Sa + Sd equal to P despite the truncation. For the 250 pulses
        // both are 125, and the peak is sqrt(2 x 125 x 100000) / 1000 = 5 rev/s.
        Sa = P - Sd;
        Vpk = std::sqrt(2.0 * static_cast<double>(Sd) * Dp) / N;
        ta = Vpk / A;
        td = Vpk / D;
        T = ta + td;
    } else {
        // SA2 + SD2 is at most 2P here, so the casts fit and Sc cannot be negative. For the 5000
        // pulses Sa and Sd are 500, Sc is 4000 and T is 0.1 + 0.1 + 0.4 = 0.6 s.
        Sa = static_cast<int64_t>(SA2) >> 1;
        Sd = static_cast<int64_t>(SD2) >> 1;
        Vpk = V;
        ta = V / A;
        td = V / D;
        const int64_t Sc = P - Sa - Sd;
        T = ta + td + static_cast<double>(Sc) / Vp;
    }

    if (!std::isfinite(ta) || !std::isfinite(td) || !std::isfinite(T) || !std::isfinite(Vpk)) {
        // The triangle branch may have set this already; a failed result must not claim a shape.
        r.triangle = false;
        r.error = "These values give no finite profile";
        return r;
    }
    r.ok = true;
    r.ta = ta;
    r.td = td;
    r.T = T;
    r.peakSpeed = Vpk;
    r.Sa = sign * Sa;
    r.Sd = sign * Sd;
    r.acceleration = A;
    // Corners of the speed curve; the last point adds a stretch of length ta at standstill.
    r.time = {0, ta, T - td, T, T + ta};
    r.speed = {0, Vpk, Vpk, 0, 0};
    return r;
}

double ProfileSpeedAt(const ProfileResult& r, double x) {
    if (!r.ok || !std::isfinite(x))
        return 0;
    if (x < r.ta)
        return r.acceleration * x;
    if (x <= r.T - r.td)
        return r.peakSpeed;
    // td cannot be zero here, since x lies above T - td and below T.
    if (x < r.T)
        return r.peakSpeed * (r.T - x) / r.td;
    return 0;
}

// Expects a value still in the other unit, so call it only when the unit really changes: 10 per
// second becomes 600 per minute.
double UnitChangedValue(double value, int newUnit) { return newUnit == kPerMinute ? value * 60 : value / 60; }

}  // namespace dravolt
