# Libraries from Debian's packages (scripts/bootstrap installs them).
find_package(PkgConfig REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
# libetpan's pkg-config file carries Debian's no-PIE link specs; link the shared library directly.
find_path(ETPAN_INCLUDE_DIR libetpan/libetpan.h REQUIRED)
find_library(ETPAN_LIBRARY etpan REQUIRED)
add_library(Etpan::Etpan UNKNOWN IMPORTED)
set_target_properties(Etpan::Etpan PROPERTIES
  IMPORTED_LOCATION "${ETPAN_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${ETPAN_INCLUDE_DIR}")
# Debian's GnuTLS build of libcurl, the one libetpan's development package brings.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl>=7.85)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1>=0.19)
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET hunspell)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
# Joining the pages of printed documents into one PDF.
pkg_check_modules(QPDF REQUIRED IMPORTED_TARGET libqpdf)
# Code written for qpdf 11 uses std::shared_ptr and none of its older PointerHolder.
set_property(TARGET PkgConfig::QPDF APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS POINTERHOLDER_TRANSITION=4)
# The X11 class of the application's windows.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
# glibc's resolver library: ns_initparse and ns_parserr live only there.
find_library(RESOLV_LIBRARY resolv REQUIRED)
add_library(Resolv::Resolv UNKNOWN IMPORTED)
set_target_properties(Resolv::Resolv PROPERTIES IMPORTED_LOCATION "${RESOLV_LIBRARY}")
find_package(OpenSSL 3 REQUIRED)
# Only the tests and the benchmarks need GoogleTest (scripts/bootstrap test installs it); without it
# the program still builds.
find_package(GTest)
find_package(nlohmann_json 3 REQUIRED)
