/*
 * Runs an HTTP or HTTPS server on a loopback port, on a thread of its own, so that a test can see
 * what was sent to it and choose the answers. The handler and the test's thread share the request
 * list and the held flag under one mutex, and a condition variable wakes held handlers. The
 * constructor returns only once the loop runs, and the destructor releases held requests before it
 * stops the loop.
 */
#include "NoticeReceiver.h"

#include "WaitUntil.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace morvex::testing {
namespace {

struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

// A server for 127.0.0.1 with a certificate it signed itself: right name, unknown signer.
std::unique_ptr<httplib::Server> SelfSignedServer() {
    const std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    const std::unique_ptr<X509, X509Free> certificate(X509_new());
    if (!key || !certificate) {
        throw std::runtime_error("no key or certificate for the TLS receiver");
    }
    // X.509 versions count from zero, so 2 means version 3.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* const name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equal to subject makes it self-signed; the signature covers these fields, so signing
    // comes last.
    X509_set_issuer_name(certificate.get(), name);
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0) {
        throw std::runtime_error("the TLS receiver's certificate cannot be signed");
    }
    // The server takes its own references to both.
    auto server = std::make_unique<httplib::SSLServer>(certificate.get(), key.get());
    if (!server->is_valid()) {
        throw std::runtime_error("the TLS receiver cannot be set up");
    }
    return server;
}

} // namespace

NoticeReceiver::NoticeReceiver(std::vector<int> statuses, Transport transport)
    : m_server(transport == Transport::Http ? std::make_unique<httplib::Server>()
                                            : SelfSignedServer()),
      m_scheme(transport == Transport::Http ? "http" : "https"), m_statuses(std::move(statuses)) {
    const auto record = [this](const httplib::Request& request, httplib::Response& response) {
        std::unique_lock lock(m_mutex);
        // Recorded before the wait, so a test can see a held request while it is still unanswered.
        m_requests.push_back({request.method, request.target,
                              request.get_header_value("Content-Type"), request.body});
        // Taken before the wait, which gives up the lock and lets other requests be added. With
        // statuses {500, 302}, the third request has index 2 and gets 200.
        const std::size_t index = m_requests.size() - 1;
        m_released.wait(lock, [this] { return !m_held; });
        response.status = index < m_statuses.size() ? m_statuses[index] : 200;
        // The redirect target matches the same patterns, so a client that follows it shows up as
        // one more request.
        if (response.status / 100 == 3) {
            response.set_header("Location", "/moved");
        }
        response.set_content("ok", "text/plain");
    };
    m_server->Post(".*", record);
    m_server->Get(".*", record);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        throw std::runtime_error("the receiver cannot listen on 127.0.0.1");
    }
    // Connections wait in the listening socket's queue until the loop takes them.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // A stop before the loop runs would not end it.
    if (!WaitUntil([this] { return m_server->is_running(); })) {
        // The destructor does not run when a constructor throws, and destroying a joinable
        // std::thread ends the process, so the thread is joined here.
        m_server->stop();
        m_thread.join();
        throw std::runtime_error("the receiver's loop does not start");
    }
}

NoticeReceiver::~NoticeReceiver() {
    // A handler still waiting would keep the server's loop from ending, and the join below would
    // hang.
    Release();
    m_server->stop();
    m_thread.join();
}

std::string NoticeReceiver::Url(const std::string& rest) const {
    return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + rest;
}

void NoticeReceiver::Hold() {
    const std::lock_guard lock(m_mutex);
    m_held = true;
}

void NoticeReceiver::Release() {
    {
        const std::lock_guard lock(m_mutex);
        m_held = false;
    }
    // Several requests may be held at once, so all are woken.
    m_released.notify_all();
}

std::vector<NoticeReceiver::Request> NoticeReceiver::Requests() const {
    // The copy is made under the lock, as handlers may be adding requests meanwhile.
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

} // namespace morvex::testing
