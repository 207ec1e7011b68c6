; The Pellmora installer for Windows (x64), built by make-package with Debian's nsis:
;   makensis -DVERSION=1.0.0 -DSTAGE=dir -DOUTFILE=setup.exe -DICON=pellmora.ico \
;            -DLICENCE_PAGE=licence.txt pellmora.nsi
; (LICENCE_PAGE: the licence with each paragraph on one line, for the licence page to wrap.)
; It installs for the current user alone, without administrator rights, into
; %LOCALAPPDATA%\Programs\Pellmora. The Start-menu shortcut starts Pellmora in the user's profile
; folder (%USERPROFILE%), so the list lives in %USERPROFILE%\pellmora.INI; the uninstaller removes
; the program and leaves that list where it is.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pellmora"

Name "Pellmora"
Caption "Pellmora ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Pellmora"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
BrandingText "Pellmora ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Pellmora"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Pellmora installer"
VIAddVersionKey /LANG=0 "LegalCopyright" "MIT License"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

; Modern UI gives every page the caption " ", which the window's title gets after the installer's
; own: the title would end in a blank. Each page sets the title itself as it shows, and the pages
; that end an install or an uninstall get subcaptions of their own.
!define PELLMORA_TITLE "STR:$(^Name) ${VERSION}"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW PageTitle
!insertmacro MUI_PAGE_LICENSE "${LICENCE_PAGE}"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW PageTitle
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_CUSTOMFUNCTION_SHOW PageTitle
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.PageTitle
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.PageTitle
!insertmacro MUI_UNPAGE_INSTFILES
SubCaption 4 ""
UninstallSubCaption 2 ""
; The user's own language where it is one of these, else English.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

Function .onInit
    SetShellVarContext current
FunctionEnd

Function PageTitle
    SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "${PELLMORA_TITLE}"
FunctionEnd

Function un.PageTitle
    SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "${PELLMORA_TITLE}"
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section "Pellmora"
    SetOutPath "$INSTDIR"
    File "${STAGE}\pellmora.exe"
    File "${STAGE}\README.txt"
    File "${STAGE}\LICENSE.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The shortcut's working folder is the one $OUTDIR names when it is made: the profile
    ; folder, where the program then reads and writes pellmora.INI.
    SetOutPath "$PROFILE"
    CreateShortcut "$SMPROGRAMS\Pellmora.lnk" "$INSTDIR\pellmora.exe" "" "$INSTDIR\pellmora.exe" 0 \
        SW_SHOWNORMAL "" "Wake computers on the local network"

    WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "Pellmora"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\pellmora.exe,0"
    WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "Pellmora"
    WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
    SectionGetSize 0 $0
    WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\Pellmora.lnk"
    Delete "$INSTDIR\pellmora.exe"
    Delete "$INSTDIR\README.txt"
    ; The project's README.md, which earlier packages installed.
    Delete "$INSTDIR\README.md"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\uninstall.exe"
    ; Not /r: a list kept in the program's folder (pellmora.INI beside pellmora.exe, when it was
    ; started from there) keeps the folder and stays.
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINST_KEY}"
SectionEnd
