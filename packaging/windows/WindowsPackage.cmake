# The target windows-package: the zip and the installer of make-package, made from the build's
# pellmora.exe with the project's version. scripts/windows-package brings this file into a Release
# build through CMAKE_PROJECT_Pellmora_INCLUDE; the Windows test build includes it for the
# installer test. PELLMORA_WINDOWS_INSTALLER names the installer, or is empty when makensis or zip
# is missing.
include_guard(GLOBAL)

find_program(PELLMORA_MAKENSIS makensis)
find_program(PELLMORA_ZIP zip)
set(PELLMORA_WINDOWS_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package CACHE PATH "Where windows-package writes")

function(pellmora_windows_package)
    if(NOT TARGET pellmora)
        message(STATUS "windows-package: no pellmora target in this build")
        return()
    endif()
    if(NOT PELLMORA_MAKENSIS OR NOT PELLMORA_ZIP)
        message(STATUS "windows-package: makensis or zip is missing (scripts/install-deps --test)")
        return()
    endif()
    set(name pellmora-${Pellmora_VERSION}-windows-x64)
    set(zip ${PELLMORA_WINDOWS_PACKAGE_DIR}/${name}.zip)
    set(installer ${PELLMORA_WINDOWS_PACKAGE_DIR}/${name}-setup.exe)
    set(here ${Pellmora_SOURCE_DIR}/packaging/windows)
    add_custom_command(OUTPUT ${zip} ${installer}
        COMMAND ${here}/make-package $<TARGET_FILE:pellmora> ${Pellmora_VERSION} ${PELLMORA_WINDOWS_PACKAGE_DIR}
        DEPENDS pellmora ${here}/make-package ${here}/pellmora.nsi ${here}/README.txt
                ${Pellmora_SOURCE_DIR}/LICENSE ${Pellmora_SOURCE_DIR}/win32/pellmora.ico
        COMMENT "Packaging ${name}"
        VERBATIM)
    add_custom_target(windows-package ALL DEPENDS ${zip} ${installer})
    set(PELLMORA_WINDOWS_INSTALLER ${installer} PARENT_SCOPE)
endfunction()

if(CMAKE_CURRENT_SOURCE_DIR STREQUAL Pellmora_SOURCE_DIR)
    # Included right after project(): the program's target comes later in this directory.
    cmake_language(DEFER CALL pellmora_windows_package)
else()
    pellmora_windows_package()
endif()
