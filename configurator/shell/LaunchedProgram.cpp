#include "configurator/shell/LaunchedProgram.h"

#include <QAction>

namespace dravolt {

bool LaunchedProgram::start(const QString& program, const QStringList& arguments) {
    qint64 handle = 0;
    status_ = launcher_.launch(program, arguments, handle);
    if (status_ != 0)
        return false;
    handle_ = handle;
    command_->setEnabled(false);
    return true;
}

void LaunchedProgram::watch() {
    if (status_ == 0 && launcher_.hasTerminated(handle_)) {
        status_ = kNotRunning;
        command_->setEnabled(true);
        launcher_.retire(handle_);
    }
}

}  // namespace dravolt
