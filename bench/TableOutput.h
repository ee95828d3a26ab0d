#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace morvex::bench {

// Sends standard output to /dev/null for the life of the object (every reply delivery prints a
// line there) and keeps the original for the benchmark's table: write it with dprintf(Fd(), ...).
class TableOutput {
public:
    TableOutput() : m_table(dup(STDOUT_FILENO)), m_devNull(open("/dev/null", O_WRONLY)) {
        dup2(m_devNull, STDOUT_FILENO);
    }
    ~TableOutput() {
        dup2(m_table, STDOUT_FILENO);
        close(m_devNull);
        close(m_table);
    }
    TableOutput(const TableOutput&) = delete;
    TableOutput& operator=(const TableOutput&) = delete;

    int Fd() const { return m_table; }

private:
    int m_table;
    int m_devNull;
};

} // namespace morvex::bench
