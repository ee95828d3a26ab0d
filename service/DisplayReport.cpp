#include "service/DisplayReport.h"

#include "common/AnsiToUtf16.h"
#include "service/ControlIds.h"
#include "service/MarkupTexts.h"

namespace morvex {

void DisplayReport::Status(const StatusReport& status) {
    m_display.HandOver({IDC_STATUS, status.line});
}

void DisplayReport::Address(const std::string& ip) {
    m_display.HandOver({IDC_PUBLIC_IP, PublicIpMarkup(ip), MarkupShownText(ip)});
}

void DisplayReport::ServiceLevel(int level) {
    m_display.HandOver({IDC_LEVEL, ServiceLevelMarkup(level)});
}

void DisplayReport::Expiry(const std::string& day, bool ended) {
    if (ended) {
        m_display.HandOver({IDC_EXPIRY, ExpiryEndedMarkup()});
    } else if (day.empty()) {
        // Spelled out as a UTF-16 string because the text is a variant: plain braces would make it
        // an empty narrow one.
        m_display.HandOver({IDC_EXPIRY, std::u16string()});
    } else {
        m_display.HandOver({IDC_EXPIRY, ExpiryRunningMarkup(AnsiToUtf16(EscapeMarkup(day)))});
    }
}

} // namespace morvex
