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
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

bool parseReal(const std::string& text, double& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

}  // namespace

int cmdProfile(CliContext& context, const CommandArgs&) {
    const CliOptions& o = context.options;
    ProfileInput in;
    struct Real {
        const char* option;
        double* target;
    };
    for (const Real& r : {Real{"--speed", &in.speed}, Real{"--acc", &in.acceleration}, Real{"--dec", &in.deceleration}}) {
        const std::string* text = o.commandOption(r.option);
        if (!text)
            return context.usageError(std::string(r.option) + " is needed");
        if (!parseReal(*text, *r.target))
            return context.usageError(std::string(r.option) + " needs a number, not " + *text);
    }
    long number = 0;
    const std::string* ppr = o.commandOption("--ppr");
    if (!ppr)
        return context.usageError("--ppr is needed");
    if (!parseNumber(*ppr, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), number))
        return context.usageError("--ppr needs a whole number, not " + *ppr);
    in.pulsesPerRev = static_cast<int>(number);
    const std::string* distance = o.commandOption("--distance");
    if (!distance)
        return context.usageError("--distance is needed");
    if (!parseNumber(*distance, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), number))
        return context.usageError("--distance needs pulses from -2147483648 to 2147483647, not " + *distance);
    in.distance = static_cast<int32_t>(number);

    struct Unit {
        const char* option;
        int* target;
        const char* perSecond;
        const char* perMinute;
    };
    for (const Unit& u : {Unit{"--speed-unit", &in.speedUnit, "rps", "rpm"},
                          Unit{"--acc-unit", &in.accelerationUnit, "rps2", "rpm-per-s"},
                          Unit{"--dec-unit", &in.decelerationUnit, "rps2", "rpm-per-s"}}) {
        const std::string* text = o.commandOption(u.option);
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
    bool json = false;
    if (const std::string* format = o.commandOption("--format")) {
        if (*format != "text" && *format != "json")
            return context.usageError("--format is text or json, not " + *format);
        json = *format == "json";
    }

    const ProfileResult r = CalcProfile(in);
    if (!r.ok)
        return context.usageError(r.error);

    const char* shape = r.triangle ? "triangle" : "trapezoid";
    if (json) {
        std::string points;
        for (int i = 0; i < 5; ++i)
            points += std::string(i ? "," : "") + "[" + jsonNumber(r.time[i]) + "," + jsonNumber(r.speed[i]) + "]";
        context.out.line(std::string("{\"shape\":\"") + shape + "\",\"ta\":" + jsonNumber(r.ta) + ",\"td\":" + jsonNumber(r.td) +
                         ",\"T\":" + jsonNumber(r.T) + ",\"peak_speed\":" + jsonNumber(r.peakSpeed) +
                         ",\"Sa\":" + std::to_string(r.Sa) + ",\"Sd\":" + std::to_string(r.Sd) + ",\"points\":[" +
                         points + "]}");
        return ExitOk;
    }
    context.out.line(std::string("Profile:     ") + shape);
    context.out.line("ta:          " + num(r.ta) + " s");
    context.out.line("td:          " + num(r.td) + " s");
    context.out.line("T:           " + num(r.T) + " s");
    context.out.line("Peak speed:  " + num(r.peakSpeed) + " r/s");
    context.out.line("Sa:          " + std::to_string(r.Sa) + " pulses");
    context.out.line("Sd:          " + std::to_string(r.Sd) + " pulses");
    context.out.line("Points (time s, speed r/s):");
    for (int i = 0; i < 5; ++i)
        context.out.line("  " + num(r.time[i]) + " " + num(r.speed[i]));
    return ExitOk;
}

}  // namespace dravolt::cli
