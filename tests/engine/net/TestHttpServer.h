#pragma once

#include <arpa/inet.h>
#include <condition_variable>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// An HTTP server on a free loopback port for the client's tests; handlers are added before Start.
// Handlers that hold an answer wait on Held(), which the destructor releases before stopping.
class TestHttpServer {
public:
    httplib::Server server;

    ~TestHttpServer() {
        Release();
        server.stop();
        if (thread.joinable()) {
            thread.join();
        }
    }

    void Start() {
        server.set_tcp_nodelay(true);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // stop() before the loop runs would be lost, leaving the loop running for ever.
        while (!server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    // Blocks a handler until Release (or the time passes).
    void Hold(int milliseconds) {
        std::unique_lock lock(mutex);
        released.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return isReleased; });
    }
    void Release() {
        {
            std::lock_guard lock(mutex);
            isReleased = true;
        }
        released.notify_all();
    }

    int port = 0;

private:
    std::thread thread;
    std::mutex mutex;
    std::condition_variable released;
    bool isReleased = false;
};

// A loopback port with nothing listening on it.
inline int ClosedLoopbackPort() {
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}
