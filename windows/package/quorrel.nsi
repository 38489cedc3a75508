; The Windows installer of Quorrel, built by scripts/windows-package with NSIS's makensis:
;   makensis -DVERSION=0.1 -DVERSION_QUAD=0.1.0.0 -DFILES=<folder of the zip's files> -DOUTFILE=<setup.exe> [-DICON=<.ico>] quorrel.nsi
; It installs for every user under Program Files when run as an administrator, else for the user
; alone under %LOCALAPPDATA%\Programs (/AllUsers or /CurrentUser choose; the page asks when both
; are possible), adds Start-menu shortcuts for Quorrel and the README and an uninstaller that
; Apps & features lists. /S installs or uninstalls silently; /D=<folder> (last) picks the folder.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef VERSION | VERSION_QUAD | FILES | OUTFILE
  !error "define VERSION, VERSION_QUAD, FILES and OUTFILE (see the head of this file)"
!endif

!define PRODUCT "Quorrel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorrel"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "Quorrel developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Quorrel developers"

; Per-machine or per-user, as the account allows; the uninstaller finds the mode it was
; installed in from the registry.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\quorrel.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Quorrel" Main
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${FILES}\quorrel.exe"
  File "${FILES}\quorrel-bench.exe"
  File "${FILES}\t1.png"
  File "${FILES}\font.tga"
  File "${FILES}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\quorrel.exe" "" "$INSTDIR\quorrel.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} README.lnk" "$INSTDIR\README.txt"

  ; What Apps & features shows and runs, in the machine's or the user's registry as installed
  ; (SHCTX follows SetShellVarContext, which the install mode set).
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Quorrel developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorrel.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} README.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  ; Only what the installer put there: a settings file the user left stays, with its folder.
  Delete "$INSTDIR\quorrel.exe"
  Delete "$INSTDIR\quorrel-bench.exe"
  Delete "$INSTDIR\t1.png"
  Delete "$INSTDIR\font.tga"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
