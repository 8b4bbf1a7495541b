/*
 * Runs a ser2net server for a test: picks a free port for each accepter, writes the YAML
 * configuration, starts the process and polls the kernel's socket tables until every port listens.
 * Ports and configuration are made once, in the constructor, and restart() uses them again.
 * Nothing here reports a failed start by throwing: error_ gets the reason and ready_ is false, so
 * a test asks isReady() before it uses a port.
 */
#include "tests/support/Ser2net.h"

#include "tests/support/FreePort.h"
#include "tests/support/ProcessEnd.h"

#include <QFile>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Guard against a server that never comes up or never ends, so a broken
// setup fails the test instead of stalling the run; never reached by a sound one.
constexpr int kHangGuardMs = 60000;

// Whether the kernel lists a socket listening on `port` (state 0A in
// /proc/net/tcp or tcp6). Connecting to learn it would open a session,
// which takes the device and delays the test's own connection.
bool listening(int port) {
    // Written as the kernel's tables print it: port 502 gives ":01F6 ". The colon and the blank
    // pin both ends of the number.
    const QString hexPort = QString(":%1 ").arg(port, 4, 16, QChar('0')).toUpper();
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QStringList fields = QString::fromLatin1(line).simplified().split(' ');
            // Field 1 is the local address and port, field 3 the state. The size check drops the
            // empty piece after the last newline. Only the port is compared, so a listener on any
            // address counts.
            if (fields.size() > 3 && (fields[1] + " ").endsWith(hexPort) && fields[3] == "0A")
                return true;
        }
    }
    return false;
}

}  // namespace

Ser2net::Ser2net(const std::vector<Accepter>& accepters) : accepters_(accepters) {
    for (const auto& accepter : accepters_) {
        const int port = freeLoopbackPort(accepter.address);
        if (port == 0) {
            error_ = "no free port on " + QString::fromStdString(accepter.address);
            return;
        }
        ports_.push_back(port);
    }
    QFile config(dir_.filePath("ser2net.yaml"));
    if (!dir_.isValid() || !config.open(QIODevice::WriteOnly)) {
        error_ = "cannot write the ser2net configuration";
        return;
    }
    QTextStream out(&config);
    for (std::size_t i = 0; i < accepters_.size(); ++i) {
        const auto& accepter = accepters_[i];
        const bool v6 = accepter.address.find(':') != std::string::npos;
        out << "connection: &line" << i << "\n"
            << "  accepter: "
            << (accepter.kind == Rfc2217  ? "telnet(rfc2217),tcp,"
                : accepter.kind == Telnet ? "telnet,tcp,"
                                          : "tcp,")
            << (v6 ? "ipv6," : "ipv4,") << QString::fromStdString(accepter.address) << "," << ports_[i] << "\n"
            << "  connector: serialdev," << QString::fromStdString(accepter.device) << ",38400n81,"
            << QString::fromStdString(accepter.lineOptions) << "\n";
    }
    // The server reads the file by its path, so the buffered text must be written out before
    // start().
    out.flush();
    config.close();
    ready_ = start();
}

Ser2net::~Ser2net() { stop(); }

// The brackets keep the colons of an IPv6 address apart from the one before the port. at() throws
// when the index has no accepter or no port.
QString Ser2net::portName(std::size_t index) const {
    const auto& accepter = accepters_.at(index);
    const QString address = QString::fromStdString(accepter.address);
    return QString(accepter.kind == Tcp ? "tcp:" : "rfc2217:") +
           (address.contains(':') ? "[" + address + "]" : address) + ":" + QString::number(ports_.at(index));
}

bool Ser2net::start() {
    // The sbin folders are often not in an ordinary user's PATH, so they are searched second.
    const QString program = QStandardPaths::findExecutable("ser2net").isEmpty()
                                ? QStandardPaths::findExecutable("ser2net", {"/usr/sbin", "/usr/local/sbin"})
                                : QStandardPaths::findExecutable("ser2net");
    if (program.isEmpty()) {
        error_ = "ser2net is not installed (scripts/setup installs it)";
        return false;
    }
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program, {"-n", "-d", "-c", dir_.filePath("ser2net.yaml")});
    if (!process_.waitForStarted(kHangGuardMs)) {
        error_ = "cannot start ser2net: " + process_.errorString();
        return false;
    }
    // Counts only the 5 ms sleeps, at most 12000 rounds; the table reads come on top.
    for (int waited = 0; waited < kHangGuardMs; waited += 5) {
        bool all = true;
        for (const int port : ports_)
            all = all && listening(port);
        if (all)
            return true;
        if (process_.state() != QProcess::Running) {
            error_ = "ser2net ended: " + QString::fromLocal8Bit(process_.readAll()).trimmed();
            return false;
        }
        QThread::msleep(5);
    }
    error_ = "ser2net does not listen";
    return false;
}

void Ser2net::stop() { endProcess(process_, kHangGuardMs); }

void Ser2net::kill() {
    // Without a process processId() is 0, and ::kill(0, ...) would signal the test's own process
    // group.
    if (process_.state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
    process_.waitForFinished(kHangGuardMs);
    ready_ = false;
}

bool Ser2net::restart() {
    stop();
    error_.clear();
    ready_ = start();
    return ready_;
}
