// How long the window's thread is busy when the service sends a very long text: the time to set a
// control to it and paint that control, for an address, a refusal's words and an expiry day near
// the 1 MiB reply cap, beside the same for a usual value. The texts are made from replies by the
// program's own reading code; the window is the program's own, on whatever display Qt is given
// (the benchmark script runs it on a virtual X display).
#include "BuildConfig.h"
#include "TableRows.h"
#include "app/ApplicationName.h"
#include "app/SettingsStore.h"
#include "service/ControlIds.h"
#include "service/ServiceClient.h"
#include "ui/CselvarinDlg.h"
#include "ui/DisplayBridge.h"

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace morvex::bench {
namespace {

// Just under the cap, leaving room for the rest of the reply.
constexpr std::size_t kLongSize = 1024 * 1024 - 256;

// Keeps the changes the reading code asks for, to apply them on the window later.
class KeptChanges final : public DisplayHandOver {
public:
    void HandOver(DisplayChange change) override { changes.push_back(std::move(change)); }
    std::vector<DisplayChange> changes;
};

// The change of `control` that reading `reply` asks for: an update answer, else an account one.
DisplayChange ChangeFor(int control, const std::string& reply, bool account) {
    KeptChanges kept;
    ServiceClient client(kept);
    if (account) {
        client.ParseAccountReply(reply);
    } else {
        std::string outcome;
        int interval = 0;
        client.ParseUpdateReply(reply, outcome, interval);
        client.ShowStatus(outcome);
    }
    for (const DisplayChange& change : kept.changes) {
        if (change.control == control) {
            return change;
        }
    }
    std::fprintf(stderr, "long_text_bench: no change of control %d\n", control);
    std::exit(1);
}

struct Subject {
    const char* key;
    const char* name;
    int control;
    bool account;
    std::string (*reply)(const std::string& value);
};

std::string UpdateWithAddress(const std::string& ip) {
    return R"({"code":0,"desc":"ok","ip":")" + ip + R"(","timeval":30})";
}
std::string RefusalWithWords(const std::string& desc) {
    return R"({"code":-1,"desc":")" + desc + R"("})";
}
std::string AccountWithExpiry(const std::string& day) {
    return R"({"code":0,"desc":"ok","vip_level":1,"expired_datetime":"2099-01-15 )" + day + R"("})";
}

// Milliseconds from handing the change over on the window's thread (applied at once) to the end
// of a synchronous paint of the control; the control is first set back to `before`.
double SetAndPaintMs(DisplayBridge& bridge, QWidget& control, const DisplayChange& before,
                     const DisplayChange& change) {
    bridge.HandOver(before);
    control.repaint();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    bridge.HandOver(change);
    control.repaint();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace
} // namespace morvex::bench

int main(int argc, char** argv) {
    using namespace morvex;
    using namespace morvex::bench;
    // The window reads and writes its settings and auto-start entry: keep them in a folder of
    // their own.
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("morvex-long-text-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch / "autostart");
    setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);

    // A smaller size may be given, to see how the time grows with it, fewer rounds, and the
    // controls to measure (any of ip, status, expiry).
    const std::size_t size = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : kLongSize;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string only = argc > 3 ? argv[3] : "ip,status,expiry";
    QApplication application(argc, argv);
    const int table = dup(STDOUT_FILENO);
    {
        SettingsStore settings(ApplicationName());
        CselvarinDlg dialog(settings);
        dialog.OnInitDialog();
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) {
            std::fprintf(stderr, "long_text_bench: the window was not shown\n");
            return 1;
        }
        DisplayBridge* bridge = nullptr;
        for (QObject* child : dialog.children()) {
            if (auto* found = dynamic_cast<DisplayBridge*>(child)) {
                bridge = found;
            }
        }
        const Subject subjects[] = {
            {"ip", "public IP box, address", IDC_PUBLIC_IP, false, UpdateWithAddress},
            {"status", "status line, a refusal's words", IDC_STATUS, false, RefusalWithWords},
            {"expiry", "expiry box, text after the day", IDC_EXPIRY, true, AccountWithExpiry},
        };
        for (const Subject& subject : subjects) {
            if (only.find(subject.key) == std::string::npos) {
                continue;
            }
            auto* control =
                dialog.findChild<QWidget*>(QStringLiteral("control%1").arg(subject.control));
            const DisplayChange usual =
                ChangeFor(subject.control, subject.reply("203.0.113.7"), subject.account);
            const DisplayChange longOne =
                ChangeFor(subject.control, subject.reply(std::string(size, '7')), subject.account);
            std::vector<double> usualMs;
            std::vector<double> longMs;
            for (int round = 0; round < rounds; ++round) {
                usualMs.push_back(SetAndPaintMs(*bridge, *control, longOne, usual));
                longMs.push_back(SetAndPaintMs(*bridge, *control, usual, longOne));
                std::fprintf(stderr, "long_text_bench: %s, %zu bytes: %.1f ms\n", subject.name,
                             size, longMs.back());
            }
            const double usualMedian = Median(usualMs);
            PrintRow(table, "set + paint on the window's thread, ms",
                     std::string(subject.name) + " of " + std::to_string(size) + " bytes",
                     Median(longMs), Comparison{"a usual value", usualMedian});
        }
        dialog.OnBnClickedStop();
    }
    std::filesystem::remove_all(scratch);
    return 0;
}
