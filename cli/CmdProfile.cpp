// dravolt profile --speed V --acc A --dec D --ppr N --distance P [units]
// [--format text|json]: the move profile, computed offline as the
// calculator window computes it.

#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "core/motion/ProfileCalc.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace dravolt::cli {

namespace {

// For reading: ten significant digits (9.95, not 9.950000000000001).
std::string num(double v) {
    // Ten digits with a sign, a point and a three-digit exponent, such as -1.234567891e-308, take
    // 17 characters, so the text fits with room to spare.
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// Takes the text only when strtod reads it to its end and the result is finite: "12x" stops at the
// x, while "inf", "nan" and "1e999" are read whole but fail isfinite. An exponent is welcome, so
// "1e3" gives 1000. `value` may already be overwritten when the answer is false.
bool parseReal(const std::string& text, double& value) {
    // With empty text strtod stops at once on the closing null, so the test below would take it as
    // a valid 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

// Each step below reads one part of the command line into `in`: ExitOk, or
// the usage error it reported.

int readRates(CliContext& context, ProfileInput& in) {
    struct Real {
        CommandOption id;
        const char* option;
        double* target;
    };
    for (const Real& r :
         {Real{CommandOption::Speed, "--speed", &in.speed}, Real{CommandOption::Acc, "--acc", &in.acceleration},
          Real{CommandOption::Dec, "--dec", &in.deceleration}}) {
        const std::string* text = context.options.commandOption(r.id);
        if (!text)
            return context.usageError(std::string(r.option) + " is needed");
        if (!parseReal(*text, *r.target))
            return context.usageError(std::string(r.option) + " needs a number, not " + *text);
    }
    return ExitOk;
}

int readPulses(CliContext& context, ProfileInput& in) {
    long number = 0;
    const std::string* ppr = context.options.commandOption(CommandOption::Ppr);
    if (!ppr)
        return context.usageError("--ppr is needed");
    if (!parseNumber(*ppr, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), number))
        return context.usageError("--ppr needs a whole number, not " + *ppr);
    in.pulsesPerRev = static_cast<int>(number);
    const std::string* distance = context.options.commandOption(CommandOption::Distance);
    if (!distance)
        return context.usageError("--distance is needed");
    if (!parseNumber(*distance, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), number))
        return context.usageError("--distance needs pulses from -2147483648 to 2147483647, not " + *distance);
    in.distance = static_cast<int32_t>(number);
    return ExitOk;
}

int readUnits(CliContext& context, ProfileInput& in) {
    struct Unit {
        CommandOption id;
        const char* option;
        int* target;
        const char* perSecond;
        const char* perMinute;
    };
    for (const Unit& u : {Unit{CommandOption::SpeedUnit, "--speed-unit", &in.speedUnit, "rps", "rpm"},
                          Unit{CommandOption::AccUnit, "--acc-unit", &in.accelerationUnit, "rps2", "rpm-per-s"},
                          Unit{CommandOption::DecUnit, "--dec-unit", &in.decelerationUnit, "rps2", "rpm-per-s"}}) {
        const std::string* text = context.options.commandOption(u.id);
        if (!text)
            continue;
        if (*text == u.perSecond)
            *u.target = kPerSecond;
        else if (*text == u.perMinute)
            *u.target = kPerMinute;
        else
            return context.usageError(std::string(u.option) + " is " + u.perSecond + " or " + u.perMinute + ", not " +
                                      *text);
    }
    return ExitOk;
}

const char* shapeName(const ProfileResult& r) { return r.triangle ? "triangle" : "trapezoid"; }

// One line for programs: every figure exact.
void printJson(Console& out, const ProfileResult& r) {
    // Becomes a list of [time,speed] pairs. The loop runs by the length of `time`, so `speed` must
    // hold at least as many entries.
    std::string points;
    for (std::size_t i = 0; i < r.time.size(); ++i)
        points += std::string(i ? "," : "") + "[" + jsonNumber(r.time[i]) + "," + jsonNumber(r.speed[i]) + "]";
    out.line(std::string("{\"shape\":\"") + shapeName(r) + "\",\"ta\":" + jsonNumber(r.ta) + ",\"td\":" +
             jsonNumber(r.td) + ",\"T\":" + jsonNumber(r.T) + ",\"peak_speed\":" + jsonNumber(r.peakSpeed) +
             ",\"Sa\":" + std::to_string(r.Sa) + ",\"Sd\":" + std::to_string(r.Sd) + ",\"points\":[" + points + "]}");
}

// For reading: figures to ten significant digits, with their units.
void printText(Console& out, const ProfileResult& r) {
    out.line(std::string("Profile:     ") + shapeName(r));
    out.line("ta:          " + num(r.ta) + " s");
    out.line("td:          " + num(r.td) + " s");
    out.line("T:           " + num(r.T) + " s");
    out.line("Peak speed:  " + num(r.peakSpeed) + " r/s");
    out.line("Sa:          " + std::to_string(r.Sa) + " pulses");
    out.line("Sd:          " + std::to_string(r.Sd) + " pulses");
    out.line("Points (time s, speed r/s):");
    for (std::size_t i = 0; i < r.time.size(); ++i)
        out.line("  " + num(r.time[i]) + " " + num(r.speed[i]));
}

}  // namespace

int cmdProfile(CliContext& context, const CommandArgs&) {
    ProfileInput in;
    bool json = false;
    if (int code = readRates(context, in))
        return code;
    if (int code = readPulses(context, in))
        return code;
    if (int code = readUnits(context, in))
        return code;
    if (int code = context.textOrJson(json))
        return code;

    const ProfileResult r = CalcProfile(in);
    if (!r.ok)
        return context.usageError(r.error);
    if (json)
        printJson(context.data, r);
    else
        printText(context.out, r);
    return ExitOk;
}

}  // namespace dravolt::cli
