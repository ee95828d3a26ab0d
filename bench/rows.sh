# Medians and rows of the benchmarks' one table, for the parts written in sh (sourced). The same
# format as bench/TableRows.h: | Figure | Subject | Median | Compared with | Ratio |

median() { # reads numbers, one a line; prints the middle one (the upper middle for an even count)
    sort -g | awk '{ value[NR] = $1 } END { if (NR > 0) print value[int(NR / 2) + 1] }'
}

row() { # FIGURE SUBJECT MEDIAN [COMPARED-NAME COMPARED-MEDIAN]
    awk -v figure="$1" -v subject="$2" -v median="$3" -v name="${4:-}" -v compared="${5:-}" '
        function figure_text(value, size, decimals) {
            size = value < 0 ? -value : value
            decimals = size >= 100 ? 0 : (size >= 10 ? 1 : 2)
            return sprintf("%." decimals "f", value)
        }
        BEGIN {
            line = "| " figure " | " subject " | " figure_text(median) " | "
            if (name == "") {
                print line "| |"
            } else {
                ratio = compared + 0 != 0 ? sprintf("%.2f", median / compared) : ""
                print line name " (" figure_text(compared) ") | " ratio " |"
            }
        }'
}
