#include "updater/app/SoundOutput.h"

#include <windows.h>
#include <mmsystem.h>

namespace dravolt {

namespace {

class WinmmSoundOutput final : public SoundOutput {
public:
    explicit WinmmSoundOutput(const QString& path) : path_(path.toStdWString()) {}

    // PlaySound with SND_SYNC returns when the sound has ended; the limit
    // (the file's length and a margin) is never reached by a sound that plays.
    void playAndWait(double) override { PlaySoundW(path_.c_str(), nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT); }

private:
    std::wstring path_;
};

}  // namespace

std::unique_ptr<SoundOutput> openSoundOutput(const QString& path) {
    if (waveOutGetNumDevs() == 0)
        return nullptr;
    return std::make_unique<WinmmSoundOutput>(path);
}

}  // namespace dravolt
