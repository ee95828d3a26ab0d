#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvex::bench {

// The figure a row compares its subject with, e.g. the floor or a bare libcurl GET.
struct Comparison {
    std::string_view name;
    double median = 0;
};

// The middle value (the upper one of the two middle values for an even count); 0 for none.
double Median(std::vector<double> values);

// A figure as the table shows it: three significant digits or more, never a needless exponent.
std::string FormatFigure(double value);

// Writes one row of the benchmarks' one table to `fd`:
//   | Figure | Subject | Median | Compared with | Ratio |
// with the ratio subject / compared; the last two cells stay blank when nothing is compared.
void PrintRow(int fd, std::string_view figure, std::string_view subject, double median,
              const std::optional<Comparison>& compared = std::nullopt);

} // namespace morvex::bench
