// Sends one request to the configured service hosts through the program's own request code and
// prints what came back: a look at the service without the window, and the one-shot update the
// benchmarks compare with other clients' (bench/peers).
#include "service/HttpGet.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string path =
        argc > 1 ? argv[1] : "/api/dyndns/v2/update?token=demo-token&hostname=home.example";
    std::string reply;
    std::string error;
    const bool ok = morvex::HttpGet(path, reply, error);
    std::printf("HttpGet: %s\n", ok ? "true" : "false");
    if (ok) {
        std::printf("reply: %s\n", reply.c_str());
    } else {
        std::printf("error: %s\n", error.c_str());
    }
    return ok ? 0 : 1;
}
