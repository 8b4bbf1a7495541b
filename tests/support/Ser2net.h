#pragma once
// Test fixture: Debian's ser2net in front of simulator ptys, on loopback
// only, each accepter on a free port. The constructor writes the YAML
// configuration, starts `ser2net -n -d -c FILE` and waits until every
// accepter listens; the destructor ends it by its process id.
//
//     SimProcess sim;
//     Ser2net server({{Ser2net::Rfc2217, sim.device()}});
//     QVERIFY2(server.isReady(), qPrintable(server.errorText()));
//     runDravolt({"--port", server.portName(0), "read", "0"});

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <string>
#include <vector>

class Ser2net {
public:
    // Telnet: a telnet accepter without RFC 2217, a server that refuses the
    // COM-port option (reached as rfc2217:HOST:PORT all the same).
    enum Kind { Rfc2217, Tcp, Telnet };
    struct Accepter {
        Kind kind;
        std::string device;                 // the pty the accepter's connector opens
        std::string address = "127.0.0.1";  // or "::1"
        std::string lineOptions = "local";  // after the connector's line settings ("local,xonxoff")
    };

    explicit Ser2net(const std::vector<Accepter>& accepters);
    ~Ser2net();
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    bool isReady() const { return ready_; }
    QString errorText() const { return error_; }
    qint64 pid() const { return process_.processId(); }

    // The TCP port of accepter `index`, and the port as dravolt takes it
    // ("rfc2217:127.0.0.1:PORT", "tcp:[::1]:PORT").
    int port(std::size_t index) const { return ports_.at(index); }
    QString portName(std::size_t index) const;

    // Ends the server at once (SIGKILL), as a server that dies mid-transfer.
    void kill();
    // Starts it again on the same ports; isReady() says whether it listens.
    bool restart();

private:
    bool start();
    void stop();

    std::vector<Accepter> accepters_;
    std::vector<int> ports_;
    QTemporaryDir dir_;
    QProcess process_;
    QString error_;
    bool ready_ = false;
};
