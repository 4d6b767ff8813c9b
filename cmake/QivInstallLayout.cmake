# The application's install layout (cmake --install), beside the system-wide
# tunnel program of component `tunnel` (QivTunnel/CMakeLists.txt):
#   share/qiv-browser/tunnel/   the application's copy of the tunnel program:
#                               qiv-tunnel, qiv-tunnel.service, qiv-tunnel.conf
#                               (sysusers), proxy-core (a development build's
#                               stand-in core only) and manifest.json, written last
#   libexec/qiv-tunnel-install  installs that copy as the system's, run by pkexec
#   share/polkit-1/actions/     the action pkexec asks the administrator for
#   share/applications/qiv-browser.desktop, share/icons/.../qiv-browser.svg
# bin/qiv-browser comes with the application (QivBrowser/).
include(GNUInstallDirs)

# The identifier has one home, a header the programs include.
file(STRINGS "${PROJECT_SOURCE_DIR}/TunnelSupport/Service/TunnelProgramIdentifier.h" qiv_identifier_line
     REGEX "tunnelProgramIdentifier = \"[^\"]+\"")
string(REGEX REPLACE ".*tunnelProgramIdentifier = \"([^\"]+)\".*" "\\1" QIV_TUNNEL_IDENTIFIER "${qiv_identifier_line}")
if(NOT QIV_TUNNEL_IDENTIFIER)
  message(FATAL_ERROR "no tunnelProgramIdentifier in TunnelSupport/Service/TunnelProgramIdentifier.h")
endif()

set(qiv_copy_folder "share/qiv-browser/tunnel")
set(QIV_POLKIT_ACTIONS_DIR "share/polkit-1/actions" CACHE STRING
    "Where the polkit action goes (polkit reads only /usr/share/polkit-1/actions)")

install(TARGETS qiv-tunnel RUNTIME DESTINATION "${qiv_copy_folder}")
if(QIV_DEVELOPMENT_CORE)
  install(PROGRAMS "$<TARGET_FILE:qiv-standin-core>" DESTINATION "${qiv_copy_folder}" RENAME proxy-core)
endif()
install(FILES "${PROJECT_SOURCE_DIR}/QivTunnel/Main/qiv-tunnel.sysusers" DESTINATION "${qiv_copy_folder}"
        RENAME qiv-tunnel.conf)
install(TARGETS qiv-tunnel-install RUNTIME DESTINATION "${CMAKE_INSTALL_LIBEXECDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/DesignKit/Icons/qiv-browser.svg"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps")

# What only the install knows (its prefix, the files' digest) is written then,
# by cmake/QivInstallLayoutFiles.cmake, after the files above: the copy's unit
# and manifest, the polkit action and the desktop entry.
if(QIV_DEVELOPMENT_CORE)
  set(qiv_core_rule "development")
else()
  set(qiv_core_rule "none")
endif()
install(CODE "
  set(QIV_LAYOUT_SOURCE \"${PROJECT_SOURCE_DIR}\")
  set(QIV_LAYOUT_WORK \"${CMAKE_BINARY_DIR}/layout\")
  set(QIV_LAYOUT_COPY_FOLDER \"${qiv_copy_folder}\")
  set(QIV_LAYOUT_CORE \"${qiv_core_rule}\")
  set(QIV_LAYOUT_IDENTIFIER \"${QIV_TUNNEL_IDENTIFIER}\")
  set(QIV_LAYOUT_VERSION \"${PROJECT_VERSION}\")
  set(QIV_LAYOUT_SYSTEM_PROGRAMS \"${QIV_TUNNEL_SYSTEM_PREFIX}/${CMAKE_INSTALL_SBINDIR}\")
  set(QIV_LAYOUT_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(QIV_LAYOUT_LIBEXECDIR \"${CMAKE_INSTALL_LIBEXECDIR}\")
  set(QIV_LAYOUT_DATAROOTDIR \"${CMAKE_INSTALL_DATAROOTDIR}\")
  set(QIV_LAYOUT_POLKIT_DIR \"${QIV_POLKIT_ACTIONS_DIR}\")
")
install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/QivInstallLayoutFiles.cmake")
