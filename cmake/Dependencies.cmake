# Every dependency comes from Debian packages installed by scripts/setup.
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(pugixml REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswscale)
# QR codes of the viewer's address on the phone page.
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
# The service's MQTT client.
pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
# The plural rules of the languages (counts in texts).
find_package(ICU REQUIRED COMPONENTS i18n uc)
# The account service's storage and password hashing.
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
# The HTTPS servers that face the network: Boost.Beast over Boost.Asio, headers only.
find_package(Boost 1.74 REQUIRED)
# The test doubles' HTTP servers.
find_package(httplib QUIET)
if(NOT httplib_FOUND)
  find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
  add_library(httplib::httplib INTERFACE IMPORTED)
  target_include_directories(httplib::httplib INTERFACE ${HTTPLIB_INCLUDE_DIR})
  # Debian ships cpp-httplib compiled: link the library with the definitions it was built with.
  pkg_check_modules(CPP_HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
  if(CPP_HTTPLIB_FOUND)
    target_link_libraries(httplib::httplib INTERFACE PkgConfig::CPP_HTTPLIB OpenSSL::SSL)
  endif()
endif()
# The servers and clients built on it speak TLS: every file that includes httplib.h must see the
# same definition, or its classes differ between files.
target_compile_definitions(httplib::httplib INTERFACE CPPHTTPLIB_OPENSSL_SUPPORT)
find_package(GTest REQUIRED)
if(ORVANE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
if(ORVANE_BUILD_GUI)
  # Qt's meta-object compiler runs only for the window library (AUTOMOC on that target).
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)
  # The user's keyring (freedesktop Secret Service) for the remembered account password.
  find_package(Qt6Keychain REQUIRED)
endif()
# Manual pages: orvanectl's is made from its help text, and both are gzipped.
find_program(HELP2MAN_PROGRAM help2man REQUIRED)
find_program(GZIP_PROGRAM gzip REQUIRED)
