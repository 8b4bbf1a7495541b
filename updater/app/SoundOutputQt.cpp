#include "updater/app/SoundOutput.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QObject>
#include <QSoundEffect>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace dravolt {

namespace {

// One request's wait, ended by the GUI thread when the sound has stopped.
struct Ticket {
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

// Lives on the GUI thread, where QSoundEffect plays; a worker's request is
// queued to it and waits on its ticket.
class QtSoundOutput final : public QObject, public SoundOutput {
public:
    explicit QtSoundOutput(const QString& path) : effect_(new QSoundEffect(this)) {
        connect(effect_, &QSoundEffect::playingChanged, this, [this] {
            if (!effect_->isPlaying())
                release();
        });
        connect(effect_, &QSoundEffect::statusChanged, this, [this] {
            if (effect_->status() == QSoundEffect::Error)
                release();
        });
        effect_->setSource(QUrl::fromLocalFile(path));
    }
    ~QtSoundOutput() override { release(); }

    void playAndWait(double limitSeconds) override {
        auto ticket = std::make_shared<Ticket>();
        QMetaObject::invokeMethod(
            this, [this, ticket] { start(ticket); }, Qt::QueuedConnection);
        std::unique_lock<std::mutex> lock(ticket->mutex);
        ticket->ended.wait_for(lock, std::chrono::duration<double>(limitSeconds), [&] { return ticket->done; });
    }

private:
    void start(const std::shared_ptr<Ticket>& ticket) {
        release();  // an older request that outlived its wait
        if (effect_->status() == QSoundEffect::Error) {
            ticket->finish();
            return;
        }
        current_ = ticket;
        effect_->play();
    }
    void release() {
        if (current_) {
            current_->finish();
            current_.reset();
        }
    }

    QSoundEffect* effect_;
    std::shared_ptr<Ticket> current_;
};

}  // namespace

std::unique_ptr<SoundOutput> openSoundOutput(const QString& path) {
    if (QMediaDevices::audioOutputs().isEmpty())
        return nullptr;
    return std::make_unique<QtSoundOutput>(path);
}

}  // namespace dravolt
