#include "win32/NetworkChangeFilter.h"

namespace morvex {
namespace {

bool CameOrWent(MIB_NOTIFICATION_TYPE type) {
    return type == MibAddInstance || type == MibDeleteInstance;
}

} // namespace

bool AddressNoticeCounts(MIB_NOTIFICATION_TYPE type) {
    return CameOrWent(type);
}

bool RouteNoticeCounts(MIB_NOTIFICATION_TYPE type, const MIB_IPFORWARD_ROW2* row) {
    return CameOrWent(type) && row != nullptr && row->DestinationPrefix.PrefixLength == 0;
}

} // namespace morvex
