#include "tests/support/NamespaceGuard.h"

#include <windows.h>

#include <algorithm>

namespace {

// The interface names listed in a /proc/.../net/dev file, sorted; false when it can't be read.
bool InterfacesOf(const wchar_t *path, std::vector<std::string> &names)
{
    const HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    // /proc files report no size, so the text is read in chunks until ReadFile returns 0 bytes.
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    ::CloseHandle(file);

    // Two heading lines, then one "  name: counters..." line per interface.
    int lineNumber = 0;
    for (std::size_t start = 0; start < text.size(); ++lineNumber) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string row = text.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = row.find(':');
        const std::size_t name = row.find_first_not_of(' ');
        // For example, "  eth0: 100 2 ..." has its first non-space at 2 and its colon at 6, which
        // gives "eth0". The two heading lines are skipped whatever they hold.
        if (lineNumber >= 2 && colon != std::string::npos && name < colon)
            names.push_back(row.substr(name, colon - name));
    }
    // Sorting makes the comparison with process 1's list independent of the order the file lists
    // them in.
    std::sort(names.begin(), names.end());
    return true;
}

} // namespace

std::string BroadcastRefusal(const std::vector<std::string> &ownInterfaces)
{
    std::vector<std::string> server, init;
    if (!InterfacesOf(L"\\\\?\\unix\\proc\\self\\net\\dev", server))
        return "not under Wine: cannot tell which network this program's sockets reach";
    if (!InterfacesOf(L"\\\\?\\unix\\proc\\1\\net\\dev", init))
        return "cannot read the interfaces of process 1";
    if (server == init)
        return "the wineserver runs in the network namespace of process 1";
    std::string others;
    for (const std::string &name : server) {
        if (name != "lo" &&
            std::find(ownInterfaces.begin(), ownInterfaces.end(), name) == ownInterfaces.end())
            others += (others.empty() ? "" : " ") + name;
    }
    if (!others.empty())
        return "the wineserver's namespace has interfaces other than loopback and the test's own: " + others;
    return {};
}
