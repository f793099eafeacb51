// How far one list of lines is from another, for checking that a rewritten
// file kept what it should.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The length of the shortest edit script (lines inserted plus deleted) that
// turns `from` into `to`, or -1 when it is longer than `limit` (Myers).
inline int editDistance(const std::vector<std::string_view> &from, const std::vector<std::string_view> &to, int limit)
{
    const int n = int(from.size()), m = int(to.size());
    std::vector<int> v(size_t(2 * limit + 3), 0);
    const auto at = [&](int k) -> int & { return v[size_t(k + limit + 1)]; };
    for (int d = 0; d <= limit; ++d) {
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            int y = x - k;
            while (x < n && y < m && from[size_t(x)] == to[size_t(y)]) {
                ++x;
                ++y;
            }
            at(k) = x;
            if (x >= n && y >= m)
                return d;
        }
    }
    return -1;
}

// The lines of a file, without their CR LF or LF; views into `bytes`.
inline std::vector<std::string_view> fileLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = bytes.find('\n', start);
        std::string_view line =
            bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}
