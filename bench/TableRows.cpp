/*
 * Reduces samples to a median and formats it, by magnitude, into a five-column table row whose
 * last two cells hold an optional comparison and the ratio to it.
 */
#include "TableRows.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace morvex::bench {

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    // With an even count this is the upper middle, not an average: 1, 2, 3, 4 gives index 2, so 3.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::string FormatFigure(double value) {
    const double size = std::fabs(value);
    // The size is tested before rounding: 12.34 prints as 12.3, but 99.96 as 100.0.
    const int decimals = size >= 100 ? 0 : size >= 10 ? 1 : 2;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void PrintRow(int fd, std::string_view figure, std::string_view subject, double median,
              const std::optional<Comparison>& compared) {
    std::string line = "| " + std::string(figure) + " | " + std::string(subject) + " | " +
                       FormatFigure(median) + " | ";
    if (compared) {
        // Stays empty when the compared median is zero, which leaves the ratio cell blank instead
        // of dividing by zero.
        char ratio[32] = "";
        if (compared->median != 0) {
            std::snprintf(ratio, sizeof ratio, "%.2f", median / compared->median);
        }
        line += std::string(compared->name) + " (" + FormatFigure(compared->median) + ") | " +
                ratio + " |\n";
    } else {
        line += "| |\n";
    }
    // One write per row, so that rows of programs writing to the same table never interleave.
    const ssize_t written = write(fd, line.data(), line.size());
    (void)written;
}

} // namespace morvex::bench
