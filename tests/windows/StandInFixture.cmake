# The Windows build's tests ask a stand-in process built for Linux (cpp-httplib exists only as a
# Linux library here): ctest starts it once before the first test that needs it (fixture StandIn)
# and ends it after the last; those tests take it one at a time (resource lock StandIn), each
# clearing its faults and log first.
set(MORVEX_STANDIN_PROGRAM "" CACHE FILEPATH
    "A Linux build's morvex-standin, which the Windows build's tests run")
set(MORVEX_STANDIN_STATE ${CMAKE_BINARY_DIR}/standin)
# Its two listeners, one "address:port" a line, read by tests/support/windows/RemoteStandIn.cpp.
set(MORVEX_STANDIN_LISTENERS ${MORVEX_STANDIN_STATE}/listeners)

add_test(NAME StandIn.Start
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/standin-start.sh ${MORVEX_STANDIN_PROGRAM}
                 ${PROJECT_SOURCE_DIR}/tests/fixtures/accounts/test-accounts.json
                 ${MORVEX_STANDIN_STATE})
set_tests_properties(StandIn.Start PROPERTIES FIXTURES_SETUP StandIn)
add_test(NAME StandIn.Stop
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/standin-stop.sh ${MORVEX_STANDIN_STATE})
set_tests_properties(StandIn.Stop PROPERTIES FIXTURES_CLEANUP StandIn)

set(MORVEX_STANDIN_CLIENT_PROPERTIES FIXTURES_REQUIRED StandIn RESOURCE_LOCK StandIn)
