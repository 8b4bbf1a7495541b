#include "updater/app/SuccessSound.h"

#include "updater/app/SoundOutput.h"

#include <QDir>
#include <QFile>

namespace dravolt {

namespace {
// Time the audio output may take to start and drain around the sound itself.
constexpr double kStartMargin = 0.5;

uint32_t le32(const QByteArray& b, int at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
}  // namespace

double wavSeconds(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.read(1 << 16);
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return 0;
    uint32_t byteRate = 0;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const uint32_t size = le32(bytes, static_cast<int>(at + 4));
        if (id == "fmt " && at + 20 <= bytes.size())
            byteRate = le32(bytes, static_cast<int>(at + 16));
        if (id == "data")
            return byteRate ? static_cast<double>(size) / byteRate : 0;
        at += 8 + size + (size & 1);
    }
    return 0;
}

SuccessSound::SuccessSound(const QString& path, QObject* parent)
    : QObject(parent), path_(QDir::current().absoluteFilePath(path)) {
    length_ = wavSeconds(path_);
    // Without a sound or an audio output there is nothing to wait for.
    if (length_ > 0)
        output_ = openSoundOutput(path_);
}

SuccessSound::~SuccessSound() = default;

void SuccessSound::playAndWait() {
    ++requests_;
    if (output_)
        output_->playAndWait(length_ + kStartMargin);
}

}  // namespace dravolt
