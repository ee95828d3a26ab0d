/*
 * Lists the demo account first, then the accounts loaded from the file that MORVEX_TEST_ACCOUNTS
 * names.
 */
#include "TwoHostFixture.h"

namespace morvex::testing {

std::vector<standin::Account> TestAccounts() {
    std::vector<standin::Account> accounts{standin::DemoAccount()};
    for (standin::Account& account : standin::LoadAccounts(MORVEX_TEST_ACCOUNTS)) {
        accounts.push_back(std::move(account));
    }
    return accounts;
}

} // namespace morvex::testing
