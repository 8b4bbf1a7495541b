#pragma once
// The success sound "msg.wav " (trailing blank included), played at the end of
// a successful run. The run waits for it as for a pause: playAndWait() returns
// when the sound has ended, at once when there is no file or no audio output,
// and never later than the sound's length plus a small margin.

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace dravolt {

class SoundOutput;

inline constexpr char kSuccessSoundFile[] = "msg.wav ";

// Length in seconds of a PCM WAV file from its header; 0 when the file is
// missing or is no WAV file.
double wavSeconds(const QString& path);

class SuccessSound final : public QObject {
    Q_OBJECT
public:
    // `path` is resolved against the working directory now. Lives on the GUI thread.
    explicit SuccessSound(const QString& path = QString::fromLatin1(kSuccessSoundFile), QObject* parent = nullptr);
    ~SuccessSound() override;

    // Called on a worker thread, never on the GUI thread.
    void playAndWait();

    double lengthSeconds() const { return length_; }
    bool hasAudioOutput() const { return output_ != nullptr; }
    // How often a run asked for the sound.
    int requests() const { return requests_.load(); }

private:
    QString path_;
    double length_ = 0;
    std::unique_ptr<SoundOutput> output_;
    std::atomic<int> requests_{0};
};

}  // namespace dravolt
