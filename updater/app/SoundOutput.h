#pragma once
// The seam between the success sound and the system's audio: Qt Multimedia
// on Linux (SoundOutputQt.cpp), winmm's PlaySound on Windows
// (SoundOutputWinmm.cpp), where Qt Multimedia would be a large part of the
// program for one short sound.

#include <QString>

#include <memory>

namespace dravolt {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Called on a worker thread: plays the file from its start and returns
    // when it has ended, at once when it cannot be played, and after
    // `limitSeconds` at the latest where the system lets a wait be cut short.
    virtual void playAndWait(double limitSeconds) = 0;
};

// An output for the WAV file at `path` (absolute), made on the GUI thread;
// nullptr when the system has no audio output.
std::unique_ptr<SoundOutput> openSoundOutput(const QString& path);

}  // namespace dravolt
