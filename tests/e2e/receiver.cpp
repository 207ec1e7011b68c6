// Records every UDP datagram that reaches port 9001 of its network namespace (or ADDRESS:PORT,
// where port 0 picks a free one): one line of lower-case hex per datagram, appended to the output
// file. Writes the port it listens on to "<output>.ready" once it listens. Ends on SIGTERM or after
// the given number of seconds.
//   receiver OUTPUT SECONDS [ADDRESS PORT]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void Stop(int)
{
    g_stop = 1;
}

} // namespace

int main(int argc, char *argv[])
{
    in_addr listen{htonl(INADDR_ANY)};
    if ((argc != 3 && argc != 5) || (argc == 5 && inet_pton(AF_INET, argv[3], &listen) != 1)) {
        std::fprintf(stderr, "usage: %s OUTPUT SECONDS [ADDRESS PORT]\n", argv[0]);
        return 2;
    }
    const auto port = static_cast<std::uint16_t>(argc == 5 ? std::atoi(argv[4]) : 9001);
    const std::string output = argv[1];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    std::signal(SIGTERM, Stop);

    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::perror("socket");
        return 1;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr = listen;
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("bind");
        return 1;
    }
    std::FILE *const out = std::fopen(output.c_str(), "a");
    if (!out) {
        std::perror("fopen");
        return 1;
    }
    if (std::FILE *const ready = std::fopen((output + ".ready").c_str(), "w")) {
        std::fprintf(ready, "%u\n", unsigned{ntohs(address.sin_port)});
        std::fclose(ready);
    }

    unsigned char buffer[65536];
    while (!g_stop && std::chrono::steady_clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        const int n = poll(&wait, 1, 200);
        if (n <= 0)
            continue;
        const ssize_t size = recv(fd, buffer, sizeof buffer, 0);
        if (size < 0) {
            if (errno == EINTR)
                continue;
            std::perror("recv");
            return 1;
        }
        for (ssize_t i = 0; i < size; ++i)
            std::fprintf(out, "%02x", buffer[i]);
        std::fputc('\n', out);
        std::fflush(out);
    }
    std::fclose(out);
    close(fd);
    return 0;
}
