; Folivex's per-user installer: no administrator rights, the program in
; %LOCALAPPDATA%\Programs\Folivex, a Start-menu entry and an entry under "Apps" to remove it.
; The program keeps config.csv, folivex.log and pdfOutput\ beside itself there; an upgrade
; replaces the program's files only, and the uninstaller removes only those.
;
; makensis -DVERSION=0.1.0 -DSTAGE=<the zip's folder> -DFILES=<install list>
;          -DUNFILES=<uninstall list> -DOUTFILE=<setup.exe> installer.nsi
; scripts/build-windows writes both lists from the staged files.

; 64-bit, as the program: a 64-bit Wine runs it too.
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Folivex"

Name "Folivex"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Folivex"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
Icon "${STAGE}\folivex.ico"
UninstallIcon "${STAGE}\folivex.ico"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Folivex"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Folivex setup"
VIAddVersionKey "LegalCopyright" "The Folivex developers"

LoadLanguageFile "${NSISDIR}\Contrib\Language files\Japanese.nlf"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Folivex"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Folivex.lnk" "$INSTDIR\folivex.exe" "" "$INSTDIR\folivex.ico"

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Folivex"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Folivex developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\folivex.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\Folivex.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Removed only when nothing of the user's is left in it.
  RMDir "$INSTDIR"
  ${If} ${FileExists} "$INSTDIR\*.*"
    DetailPrint "設定（config.csv）、記録（folivex.log）と撮影したページ・PDF（pdfOutput）は残しました: $INSTDIR"
    ${IfNot} ${Silent}
      MessageBox MB_OK|MB_ICONINFORMATION "Folivex を削除しました。$\r$\n設定（config.csv）、記録（folivex.log）と撮影したページ・PDF（pdfOutput）は残しました:$\r$\n$INSTDIR"
    ${EndIf}
  ${EndIf}
SectionEnd
