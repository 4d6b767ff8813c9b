# Run by cmake --install (cmake/QivInstallLayout.cmake sets the QIV_LAYOUT_*
# variables): the files that name the install's own prefix, and the manifest
# of the application's copy of the tunnel program, written after the copy's
# other files so that a manifest always describes a whole copy.

function(qiv_layout_path out folder)
  if(IS_ABSOLUTE "${folder}")
    set(${out} "${folder}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
  endif()
endfunction()

# Work files of this install's own, so that installs into other prefixes at
# the same time (tests run side by side) never take each other's.
string(SHA256 qiv_install_key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
string(SUBSTRING "${qiv_install_key}" 0 16 qiv_install_key)
string(APPEND QIV_LAYOUT_WORK "/${qiv_install_key}")

qiv_layout_path(qiv_copy "${QIV_LAYOUT_COPY_FOLDER}")
set(qiv_staged_copy "$ENV{DESTDIR}${qiv_copy}")
# A release layout carries no core, also where a development install was before.
if(QIV_LAYOUT_CORE STREQUAL "none")
  file(REMOVE "${qiv_staged_copy}/proxy-core")
endif()

# The copy's unit runs the program where the installer puts it, for the
# application of this install: the program serves only the client it names,
# and a development run's application is a staged one in its build folder.
set(QIV_TUNNEL_SBINDIR "${QIV_LAYOUT_SYSTEM_PROGRAMS}")
qiv_layout_path(qiv_client "${QIV_LAYOUT_BINDIR}")
string(APPEND qiv_client "/qiv-browser")
# Quoted for systemd, whose specifiers start with "%".
string(REPLACE "\\" "\\\\" qiv_client "${qiv_client}")
string(REPLACE "\"" "\\\"" qiv_client "${qiv_client}")
string(REPLACE "%" "%%" qiv_client "${qiv_client}")
set(QIV_TUNNEL_CLIENT_OPTION " --client \"${qiv_client}\"")
configure_file("${QIV_LAYOUT_SOURCE}/QivTunnel/Main/qiv-tunnel.service.in" "${QIV_LAYOUT_WORK}/qiv-tunnel.service" @ONLY)
file(INSTALL "${QIV_LAYOUT_WORK}/qiv-tunnel.service" DESTINATION "${qiv_copy}")

# The build text changes whenever the program or its core does, so the
# application replaces an installed copy after every change, not only after a
# new version number.
file(SHA256 "${qiv_staged_copy}/qiv-tunnel" qiv_digest)
if(EXISTS "${qiv_staged_copy}/proxy-core")
  file(SHA256 "${qiv_staged_copy}/proxy-core" qiv_core_digest)
  string(SHA256 qiv_digest "${qiv_digest}${qiv_core_digest}")
endif()
string(SUBSTRING "${qiv_digest}" 0 16 qiv_build)
set(qiv_manifest "{}")
string(JSON qiv_manifest SET "${qiv_manifest}" "build" "\"${qiv_build}\"")
string(JSON qiv_manifest SET "${qiv_manifest}" "configurationService" "\"config.sock\"")
string(JSON qiv_manifest SET "${qiv_manifest}" "identifier" "\"${QIV_LAYOUT_IDENTIFIER}\"")
string(JSON qiv_manifest SET "${qiv_manifest}" "version" "\"${QIV_LAYOUT_VERSION}\"")
file(WRITE "${QIV_LAYOUT_WORK}/manifest.json" "${qiv_manifest}\n")
file(INSTALL "${QIV_LAYOUT_WORK}/manifest.json" DESTINATION "${qiv_copy}")

# The polkit action names the installer of this install, the desktop entry its
# application.
qiv_layout_path(QIV_INSTALLER_PROGRAM "${QIV_LAYOUT_LIBEXECDIR}")
string(APPEND QIV_INSTALLER_PROGRAM "/qiv-tunnel-install")
qiv_layout_path(QIV_BROWSER_PROGRAM "${QIV_LAYOUT_BINDIR}")
string(APPEND QIV_BROWSER_PROGRAM "/qiv-browser")
set(QIV_POLKIT_ACTION "${QIV_LAYOUT_IDENTIFIER}.install")
configure_file("${QIV_LAYOUT_SOURCE}/QivTunnel/Main/qiv-tunnel-install.policy.in"
               "${QIV_LAYOUT_WORK}/${QIV_POLKIT_ACTION}.policy" @ONLY)
qiv_layout_path(qiv_polkit "${QIV_LAYOUT_POLKIT_DIR}")
file(INSTALL "${QIV_LAYOUT_WORK}/${QIV_POLKIT_ACTION}.policy" DESTINATION "${qiv_polkit}")
configure_file("${QIV_LAYOUT_SOURCE}/desktop/qiv-browser.desktop.in" "${QIV_LAYOUT_WORK}/qiv-browser.desktop" @ONLY)
qiv_layout_path(qiv_applications "${QIV_LAYOUT_DATAROOTDIR}/applications")
file(INSTALL "${QIV_LAYOUT_WORK}/qiv-browser.desktop" DESTINATION "${qiv_applications}")
file(REMOVE_RECURSE "${QIV_LAYOUT_WORK}")
