# What is installed (the program, its manual page, and beside them the
# licence and the changelog), and the Debian package made of it.
include(GNUInstallDirs)
set(veltrane_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/veltrane)

set(veltrane_maintainer "VELTRANE developers <veltrane@example.org>")

# The manual page, and CHANGELOG.md as a Debian changelog, gzipped as Debian
# wants them; -n keeps the name and time out of the header, so the bytes
# depend on the text only.
configure_file(doc/veltrane.1.in veltrane.1 @ONLY)
add_custom_command(OUTPUT changelog
                   COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUTPUT=changelog
                           -DPACKAGE=veltrane -DMAINTAINER=${veltrane_maintainer}
                           -P ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake
                   DEPENDS CHANGELOG.md cmake/debian-changelog.cmake
                   WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
foreach(page veltrane.1 changelog)
  add_custom_command(OUTPUT ${page}.gz
                     COMMAND gzip -9nkf ${page}
                     DEPENDS ${PROJECT_BINARY_DIR}/${page}
                     WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
endforeach()
add_custom_target(veltrane_documents DEPENDS ${PROJECT_BINARY_DIR}/veltrane.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)
add_dependencies(veltrane veltrane_documents)  # built with the program, so that it installs

install(TARGETS veltrane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cmake --install --strip, and the package) also loses
# the compilers' version notes, as Debian's own packages do.
if(CMAKE_OBJCOPY AND NOT WIN32)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/veltrane\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()
install(FILES ${PROJECT_BINARY_DIR}/veltrane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz doc/copyright DESTINATION ${veltrane_doc_dir})
# The shell completions, where each shell looks for a package's own.
install(FILES completions/veltrane.bash DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
        RENAME veltrane)
install(FILES completions/_veltrane DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions)
install(FILES completions/veltrane.fish DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d)

# The Debian package: veltrane_<version>_<architecture>.deb.
set(CPACK_PACKAGE_NAME veltrane)
set(CPACK_PACKAGE_VENDOR "The VELTRANE authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${veltrane_maintainer}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # dependencies from the binary, by dpkg-shlibdeps
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A cross build is packaged for its target, not for this machine.
if(CMAKE_CROSSCOMPILING)
  set(veltrane_debian_architectures aarch64 arm64 arm armhf x86_64 amd64 i686 i386)
  list(FIND veltrane_debian_architectures "${CMAKE_SYSTEM_PROCESSOR}" found)
  if(found GREATER_EQUAL 0)
    math(EXPR found "${found} + 1")
    list(GET veltrane_debian_architectures ${found} CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  endif()
endif()
set(CPACK_PACKAGE_DESCRIPTION
    "VELTRANE is a full-screen, text-mode calculator for electronics work.
Type the resistance you need and the value of a larger resistor you hold;
it finds the standard 1 % (E96) resistor that, put in parallel, comes
closest, and shows it, the combined resistance and the error. It draws an
80x25 colour text screen on the terminal and also runs with its standard
streams redirected, as a plain byte stream.")
set(CPACK_STRIP_FILES ON)
include(CPack)
