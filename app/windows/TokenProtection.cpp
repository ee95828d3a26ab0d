#include "app/windows/TokenProtection.h"

#include <wincrypt.h>

#include <climits>

namespace morvex {
namespace {

// A blob the system allocated for CryptProtectData's or CryptUnprotectData's answer, wiped and
// given back on every way out: the unprotected one holds the token in clear.
class AnswerBlob {
public:
    AnswerBlob() = default;
    ~AnswerBlob() {
        if (m_blob.pbData != nullptr) {
            SecureZeroMemory(m_blob.pbData, m_blob.cbData);
            LocalFree(m_blob.pbData);
        }
    }
    AnswerBlob(const AnswerBlob&) = delete;
    AnswerBlob& operator=(const AnswerBlob&) = delete;

    DATA_BLOB* Out() { return &m_blob; }
    const BYTE* Data() const { return m_blob.pbData; }
    DWORD Size() const { return m_blob.cbData; }

private:
    DATA_BLOB m_blob{};
};

DATA_BLOB In(const void* data, std::size_t size) {
    // The calls take their input as writable, but do not write to it.
    return DATA_BLOB{static_cast<DWORD>(size), static_cast<BYTE*>(const_cast<void*>(data))};
}

} // namespace

bool ProtectToken(std::string_view token, std::vector<BYTE>& blob, DWORD& error) {
    if (token.size() > ULONG_MAX) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    DATA_BLOB plain = In(token.data(), token.size());
    AnswerBlob protectedBlob;
    // No window may ask the user anything: the program protects the token as it stores it.
    if (!CryptProtectData(&plain, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          protectedBlob.Out())) {
        error = GetLastError();
        return false;
    }
    blob.assign(protectedBlob.Data(), protectedBlob.Data() + protectedBlob.Size());
    return true;
}

bool UnprotectToken(const std::vector<BYTE>& blob, std::string& token, DWORD& error) {
    if (blob.size() > ULONG_MAX) {
        error = ERROR_INVALID_DATA;
        return false;
    }
    DATA_BLOB stored = In(blob.data(), blob.size());
    AnswerBlob plain;
    if (!CryptUnprotectData(&stored, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            plain.Out())) {
        error = GetLastError();
        return false;
    }
    token.assign(reinterpret_cast<const char*>(plain.Data()), plain.Size());
    return true;
}

} // namespace morvex
