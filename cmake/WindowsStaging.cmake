# Header-only libraries for the cross build: a folder whose include/ holds a link to the host's
# headers of each and whose share/cmake/ a copy of its CMake package, put on the search root
# path. The host's /usr/include itself must never be searched: glibc's headers would shadow
# mingw's.
set(MORVEX_STAGING_DIR ${CMAKE_BINARY_DIR}/staging)
file(MAKE_DIRECTORY ${MORVEX_STAGING_DIR}/include ${MORVEX_STAGING_DIR}/share/cmake)
file(CREATE_LINK /usr/include/nlohmann ${MORVEX_STAGING_DIR}/include/nlohmann SYMBOLIC)
file(COPY /usr/share/cmake/nlohmann_json DESTINATION ${MORVEX_STAGING_DIR}/share/cmake)
list(APPEND CMAKE_FIND_ROOT_PATH ${MORVEX_STAGING_DIR})
