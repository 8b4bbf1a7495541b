#pragma once
// Test helper: a TCP proxy on 127.0.0.1 in front of a server (a PostgreSQL
// cluster), on a thread of its own, that can be told to go quiet at an exact
// point: the first client message that holds a given text (a statement) is
// never forwarded, and from then on nothing is, either way, while every
// connection stays open. That is a network that drops packets, or a proxy
// that stops forwarding, as a client sees it: a connection made, then no
// answer.
//
//     QuietProxy proxy(serverPort);
//     proxy.quietAt("INSERT INTO units");
//     ... proxy.waitQuiet() ...   // true once it went quiet
//
// Every wait of the thread is bounded (poll slices); the destructor ends it
// and closes every socket, also when a test fails.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QuietProxy {
public:
    explicit QuietProxy(int serverPort);
    ~QuietProxy();
    QuietProxy(const QuietProxy&) = delete;
    QuietProxy& operator=(const QuietProxy&) = delete;

    // The port it listens on (0: it could not listen).
    int port() const { return port_; }
    // Goes quiet at the first client message that holds `text` from now on.
    void quietAt(const std::string& text);
    // Forwards again, on new connections (the quiet ones stay quiet).
    void forward();
    // Waits (in bounded slices, at most `seconds`) until it went quiet.
    bool waitQuiet(int seconds = 60);

private:
    struct Pair {
        int client = -1;
        int server = -1;
        bool quiet = false;
    };
    void run();

    int serverPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> running_{true};
    std::atomic<bool> wentQuiet_{false};
    std::mutex lock_;
    std::string quietText_;  // empty: forwarding
    std::vector<Pair> pairs_;
    std::thread thread_;
};
