# What `cmake --install` puts under the prefix.
# Installed: the programs and the face landmarker together in a private folder (the
# landmarker is loaded from the program's own folder only), with links on the PATH; the
# icon, the desktop entry and the AppStream metadata where desktops look for them.
include(GNUInstallDirs)
set(program_dir ${CMAKE_INSTALL_LIBEXECDIR}/lumetra)
install(TARGETS lumetra lumetra-cli RUNTIME DESTINATION ${program_dir})
if(TARGET mediapipe)
  install(TARGETS mediapipe LIBRARY DESTINATION ${program_dir})
endif()
if(DEFINED LUMETRA_FACE_BUNDLE)
  install(FILES ${LUMETRA_FACE_BUNDLE} DESTINATION ${program_dir} OPTIONAL)
endif()
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  foreach(program lumetra lumetra-cli)
    file(CREATE_LINK ../${program_dir}/\${program}
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\" SYMBOLIC)
  endforeach()")
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_BINARY_DIR}/app/desktop/icons/${size}/lumetra.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME org.lumetra.Lumetra.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/lumetra.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME org.lumetra.Lumetra.svg)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/org.lumetra.Lumetra.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/org.lumetra.Lumetra.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/THIRD_PARTY_NOTICES.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/LICENSES DESTINATION ${CMAKE_INSTALL_DOCDIR})
