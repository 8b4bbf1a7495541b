#include "updater/app/SuccessSound.h"

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QMetaObject>
#include <QSoundEffect>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <mutex>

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

struct SuccessSound::Ticket {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    void finish() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        ended.notify_all();
    }
};

SuccessSound::SuccessSound(const QString& path, QObject* parent)
    : QObject(parent), path_(QDir::current().absoluteFilePath(path)) {
    length_ = wavSeconds(path_);
    // Without an audio output there is nothing to wait for.
    if (length_ <= 0 || QMediaDevices::audioOutputs().isEmpty())
        return;
    effect_ = new QSoundEffect(this);
    connect(effect_, &QSoundEffect::playingChanged, this, [this] {
        if (!effect_->isPlaying())
            release();
    });
    connect(effect_, &QSoundEffect::statusChanged, this, [this] {
        if (effect_->status() == QSoundEffect::Error)
            release();
    });
    effect_->setSource(QUrl::fromLocalFile(path_));
}

SuccessSound::~SuccessSound() { release(); }

void SuccessSound::release() {
    if (current_) {
        current_->finish();
        current_.reset();
    }
}

void SuccessSound::start(const std::shared_ptr<Ticket>& ticket) {
    release();  // an older request that outlived its wait
    if (!effect_ || effect_->status() == QSoundEffect::Error) {
        ticket->finish();
        return;
    }
    current_ = ticket;
    effect_->play();
}

void SuccessSound::playAndWait() {
    ++requests_;
    if (!effect_)
        return;
    auto ticket = std::make_shared<Ticket>();
    QMetaObject::invokeMethod(this, [this, ticket] { start(ticket); }, Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(ticket->mutex);
    ticket->ended.wait_for(lock, std::chrono::duration<double>(length_ + kStartMargin),
                           [&] { return ticket->done; });
}

}  // namespace dravolt
