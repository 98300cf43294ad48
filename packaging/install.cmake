# Installation the way a Debian program is laid out (GNUInstallDirs), and
# the .deb made from it by CPack (scripts/package).
include(GNUInstallDirs)

# Every executable in bin: the interactive program and each companion
# command that this build has.
install(TARGETS ocultacoes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(OCULTACOES_COMMANDS ocultacoes)
foreach(command ocultacoes-elementos ocultacoes-eventos ocultacoes-mapa ocultacoes-locais
                ocultacoes-reducao)
  if(TARGET ${command})
    install(TARGETS ${command} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    list(APPEND OCULTACOES_COMMANDS ${command})
  endif()
endforeach()

# The bundled events.
file(GLOB OCULTACOES_EXAMPLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.DAT)
install(FILES ${OCULTACOES_EXAMPLES} DESTINATION ${CMAKE_INSTALL_DATADIR}/ocultacoes/exemplos)

# The zodiacal star catalogue the search and ocultacoes-elementos read, with
# its source, licence and the changes made (data/stars/README.md).
install(FILES ${CMAKE_SOURCE_DIR}/data/stars/estrelas_zodiacais.bin
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ocultacoes)
install(FILES ${CMAKE_SOURCE_DIR}/data/stars/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME README.estrelas.md)
# The heights of the lunar limb zone the contacts are corrected with, with
# their source, licence and the changes made (data/limb/README.md).
install(FILES ${CMAKE_SOURCE_DIR}/data/limb/limbo_lunar.bin
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ocultacoes)
install(FILES ${CMAKE_SOURCE_DIR}/data/limb/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME README.limbo.md)

# Manual pages, gzipped (CPack does not do it), one for every command built.
set(OCULTACOES_MAN_PAGES)
# (The packaging test fails for a command without its page.)
foreach(command ${OCULTACOES_COMMANDS})
  set(page ${CMAKE_SOURCE_DIR}/man/${command}.1)
  if(NOT EXISTS ${page})
    continue()
  endif()
  set(gzipped ${CMAKE_BINARY_DIR}/man/${command}.1.gz)
  add_custom_command(
    OUTPUT ${gzipped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${page} > ${gzipped}
    DEPENDS ${page}
    COMMENT "gzip ${command}.1")
  list(APPEND OCULTACOES_MAN_PAGES ${gzipped})
endforeach()
set(changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/changelog.Debian > ${changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog.Debian
  COMMENT "gzip changelog.Debian")
add_custom_target(ocultacoes_install_files ALL DEPENDS ${OCULTACOES_MAN_PAGES} ${changelog})
install(FILES ${OCULTACOES_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# README, licence and the Debian copyright file.
set(OCULTACOES_DOCS ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright ${changelog})
if(EXISTS ${CMAKE_SOURCE_DIR}/LICENSE)
  list(APPEND OCULTACOES_DOCS ${CMAKE_SOURCE_DIR}/LICENSE)
endif()
install(FILES ${OCULTACOES_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The .deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ocultacoes)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ocultacoes developers <ocultacoes@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lunar occultations of stars: local circumstances, search and maps")
# The long description: CPack puts the summary above it as the synopsis and
# one blank before each of its lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ocultacoes is a text-console calculator of lunar occultations, in
Portuguese: from the elements of one event it gives, for an observer,
the UT of immersion, maximum and emersion with their position and vertex
angles, the star's altitude and the duration, and for the event the
northern and southern limit lines of the path.
.
Companion commands make elements files from the Swiss Ephemeris
(ocultacoes-elementos), search the occultations visible from a site over a
season (ocultacoes-eventos), draw the path on a map as GeoJSON, KML, SVG or
CSV (ocultacoes-mapa) and compute many sites at once (ocultacoes-locais).")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/ocultacoes")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The ephemeris files and the zoneinfo (local times) the companion commands read at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "swe-basic-data, tzdata")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
