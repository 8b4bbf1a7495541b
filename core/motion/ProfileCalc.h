#pragma once
// Trapezoidal / triangular move profile of the motion-profile calculator.
// Pure calculation: the window and the CLI feed it their fields and show the
// result; nothing here talks to the drive.

#include <array>
#include <cstdint>
#include <string>

namespace dravolt {

// Unit selector values: a field value is divided by its selector value to get
// revolutions per second (speed) or per second squared (acceleration).
constexpr int kPerSecond = 1;
constexpr int kPerMinute = 60;

// Limits of the input fields. Zero or negative speed, acceleration,
// deceleration or pulses per revolution would divide by zero, so the lower
// limits are strictly positive. The upper limits keep every intermediate
// value finite.
constexpr double kProfileMinRate = 0.001;     // speed, acceleration, deceleration (field units)
constexpr double kProfileMaxRate = 10000000;  // same, also after a switch to per-minute
constexpr int kProfileMinPpr = 1;
constexpr int kProfileMaxPpr = 65535;  // unsigned 16-bit

struct ProfileInput {
    double speed = 10;                  // in the unit of speedUnit
    int speedUnit = kPerSecond;         // 1 (r/s) or 60 (r/min)
    double acceleration = 100;          // in the unit of accelerationUnit
    int accelerationUnit = kPerSecond;  // 1 (r/s^2) or 60 (r/min per s)
    double deceleration = 50;
    int decelerationUnit = kPerSecond;
    int pulsesPerRev = 1000;    // N
    int32_t distance = 100000;  // P, pulses; the sign is the direction only
};

struct ProfileResult {
    bool ok = false;
    std::string error;  // why the input gives no profile, when !ok
    bool triangle = false;
    double ta = 0;            // acceleration time, s
    double td = 0;            // deceleration time, s
    double T = 0;             // total move time, s
    double peakSpeed = 0;     // Vpk, r/s whatever the speed unit
    int64_t Sa = 0;           // acceleration distance, pulses (sign of P)
    int64_t Sd = 0;           // deceleration distance, pulses (sign of P)
    double acceleration = 0;  // A in r/s^2, used by the cursor read-out
    // The five plot points: 0, ta, T - td, T, T + ta with speeds 0, Vpk, Vpk, 0, 0.
    std::array<double, 5> time{};
    std::array<double, 5> speed{};
};

// Empty when the input can give a profile, else one line telling which field
// is out of its limits and why.
std::string ProfileInputError(const ProfileInput& in);

// The calculation. A refused input gives ok = false with the reason and all
// numbers 0. A negative distance (a move the other way) gives the profile of
// its magnitude, with Sa and Sd negative. Every number of an ok result is finite.
ProfileResult CalcProfile(const ProfileInput& in);

// Speed of the profile at time x (the graph cursor's read-out), r/s.
double ProfileSpeedAt(const ProfileResult& r, double x);

// Unit switch of a field: to per-minute multiplies by 60, otherwise divides.
double UnitChangedValue(double value, int newUnit);

}  // namespace dravolt
