// Writes the updater's success sound, a short two-note chime, and the station
// board's failure sound, two low falling notes; 16-bit mono PCM WAV.
//   make_success_sound FOLDER    writes FOLDER/"msg.wav " (trailing blank included) and FOLDER/fail.wav

#include "platform/WholeFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

void put16(std::ostream& out, uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.write(b, 2);
}
void put32(std::ostream& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// One note with a quick attack and an exponential decay.
void note(std::vector<int16_t>& samples, double frequency, double seconds, double amplitude) {
    const int n = static_cast<int>(seconds * kRate);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double attack = std::min(1.0, t / 0.005);
        const double envelope = attack * std::exp(-t * 9.0);
        const double v = std::sin(2 * kPi * frequency * t) + 0.3 * std::sin(4 * kPi * frequency * t);
        samples.push_back(static_cast<int16_t>(amplitude * envelope * v / 1.3 * 32767));
    }
}

// The samples as a 16-bit mono PCM WAV file, written whole.
bool writeWav(const std::string& path, const std::vector<int16_t>& samples) {
    std::ostringstream out(std::ios::binary);
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, kRate);
    put32(out, kRate * 2);  // byte rate
    put16(out, 2);          // block align
    put16(out, 16);         // bits per sample
    out.write("data", 4);
    put32(out, dataBytes);
    for (int16_t s : samples)
        put16(out, static_cast<uint16_t>(s));
    std::string error;
    if (!dravolt::WriteWholeFile(path, out.str(), error)) {
        std::fprintf(stderr, "make_success_sound: cannot write %s\n", error.c_str());
        return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_success_sound FOLDER\n", stderr);
        return 2;
    }
    std::vector<int16_t> success;
    note(success, 880.0, 0.12, 0.5);   // A5
    note(success, 1318.5, 0.30, 0.5);  // E6
    // The station board's failure: two low notes falling, unlike the chime at a glance and a distance.
    std::vector<int16_t> failure;
    note(failure, 392.0, 0.18, 0.6);  // G4
    note(failure, 261.6, 0.40, 0.6);  // C4
    const std::string folder = argv[1];
    return writeWav(folder + "/msg.wav ", success) && writeWav(folder + "/fail.wav", failure) ? 0 : 1;
}
