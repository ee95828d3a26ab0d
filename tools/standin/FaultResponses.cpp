#include "standin/FaultResponses.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>

namespace morvex::standin {
namespace {

using std::chrono::milliseconds;

// Nothing waits longer than this, even if Stop never comes: a client has long given up by then.
constexpr milliseconds kLongestWait{60'000};
// Shorter pauses could let TCP merge pieces, and the client would not see them separately.
constexpr milliseconds kShortestPieceGap{50};
constexpr std::size_t kOversizedChunk = 16 * 1024;
constexpr const char* kJsonType = "application/json";

milliseconds Capped(milliseconds wait) {
    return std::min(wait, kLongestWait);
}

void SendInPieces(std::string body, int pieces, milliseconds delay, httplib::Response& res,
                  const StopSignal& stop) {
    auto shared = std::make_shared<const std::string>(std::move(body));
    const std::size_t size = shared->size();
    const std::size_t count = std::clamp<std::size_t>(static_cast<std::size_t>(pieces), 1,
                                                      std::max<std::size_t>(size, 1));
    const milliseconds gap = std::max(Capped(delay), kShortestPieceGap);
    res.set_content_provider(
        size, kJsonType,
        [shared, count, gap, &stop](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            // Piece i spans [i * total / count, (i + 1) * total / count).
            const std::size_t total = shared->size();
            std::size_t end = total;
            for (std::size_t i = 1; i < count; ++i) {
                if (i * total / count > offset) {
                    end = i * total / count;
                    break;
                }
            }
            if (offset > 0 && stop.WaitFor(gap)) {
                return false;
            }
            return sink.write(shared->data() + offset, end - offset);
        });
}

// Declares the whole body, sends its first half, then stops: by closing the connection or by
// hanging until the service stops.
void SendHalf(std::string body, bool hang, httplib::Response& res, const StopSignal& stop) {
    auto shared = std::make_shared<const std::string>(std::move(body));
    res.set_content_provider(
        shared->size(), kJsonType,
        [shared, hang, &stop](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            const std::size_t half = shared->size() / 2;
            if (offset < half) {
                return sink.write(shared->data() + offset, half - offset);
            }
            if (hang) {
                stop.WaitFor(kLongestWait);
            }
            return false; // httplib closes the connection with the body unfinished
        });
}

// Streams `size` bytes that start like a JSON answer, never holding more than one chunk.
void SendOversized(std::size_t size, httplib::Response& res) {
    if (size == 0) {
        res.set_content("", kJsonType);
        return;
    }
    res.set_content_provider(
        size, kJsonType, [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            constexpr std::string_view kStart = R"({"code":0,"desc":")";
            std::string chunk(std::min(length, kOversizedChunk), 'x');
            for (std::size_t i = 0; i < chunk.size() && offset + i < kStart.size(); ++i) {
                chunk[i] = kStart[offset + i];
            }
            return sink.write(chunk.data(), chunk.size());
        });
}

} // namespace

bool AnswersInFull(const std::optional<Fault>& fault) {
    return !fault || (fault->kind != FaultKind::Hang && fault->kind != FaultKind::PartThenHang &&
                      fault->kind != FaultKind::CloseMidBody);
}

void Respond(const std::optional<Fault>& fault, std::string normalBody, httplib::Response& res,
             const StopSignal& stop) {
    if (!fault) {
        res.set_content(normalBody, kJsonType);
        return;
    }
    switch (fault->kind) {
    case FaultKind::Status:
        res.status = fault->status;
        res.set_content(normalBody, kJsonType);
        return;
    case FaultKind::Delay:
        stop.WaitFor(Capped(fault->delay));
        res.set_content(normalBody, kJsonType);
        return;
    case FaultKind::Hang:
        stop.WaitFor(kLongestWait);
        // httplib always answers once the handler returns; by now no client is waiting for it.
        res.status = 503;
        res.set_content("stand-in stopping\n", "text/plain");
        return;
    case FaultKind::Pieces:
        SendInPieces(std::move(normalBody), fault->pieces, fault->delay, res, stop);
        return;
    case FaultKind::PartThenHang:
        SendHalf(std::move(normalBody), true, res, stop);
        return;
    case FaultKind::NotJson:
        res.set_content("<html>not json</html>", "text/html");
        return;
    case FaultKind::Verbatim:
        res.status = fault->status;
        res.set_content(fault->body, kJsonType);
        return;
    case FaultKind::Oversized:
        SendOversized(fault->size, res);
        return;
    case FaultKind::CloseMidBody:
        SendHalf(std::move(normalBody), false, res, stop);
        return;
    }
}

} // namespace morvex::standin
