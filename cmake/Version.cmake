# The product's version, defined here once. The number is the project's
# (CMakeLists.txt: project(... VERSION)); the text is what the programs show.
# Both reach the programs through ProductVersion.h (link darvena_version) and the
# resource descriptions through ${ProductVersion} and ${ProductVersionText}.
set(DARVENA_VERSION_TEXT "1.4 beta 7")

configure_file(${CMAKE_CURRENT_LIST_DIR}/ProductVersion.h.in
               ${CMAKE_BINARY_DIR}/generated/common/ProductVersion.h @ONLY)
add_library(darvena_version INTERFACE)
target_include_directories(darvena_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
