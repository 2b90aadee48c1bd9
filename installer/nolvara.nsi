; The per-user Windows installer: installs into the user's own programs folder (no
; administrator rights), adds a Start-menu entry and an uninstaller.
;
;   makensis -DPAYLOAD=<folder with the program files> -DVERSION=1.9.0 -DOUTFILE=<setup.exe> nolvara.nsi
;
; Options: /S silent; /D=<folder> another install folder (first install only).
; The updater starts it as  setup.exe /S /UPDATE /RELAUNCH="<program>":  silent, keeps the
; folder chosen at the first install, waits for the running program to end, replaces the
; program files and starts the program again.

; A 64-bit installer for the 64-bit program (it also runs where only 64-bit Wine is installed).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!ifndef PRODUCT
  !define PRODUCT "Nolvara"
!endif
!ifndef APP_ID
  !define APP_ID "app.nolvara.desktop"
!endif
!ifndef EXE_NAME
  !define EXE_NAME "nolvara.exe"
!endif
!ifndef VERSION
  !error "VERSION is required (-DVERSION=x.y.z)"
!endif
!ifndef PAYLOAD
  !error "PAYLOAD is required (-DPAYLOAD=<folder with the program files>)"
!endif
!ifndef OUTFILE
  !define OUTFILE "${PRODUCT}-${VERSION}-setup.exe"
!endif

; Written into the install folder: says the folder is this installer's to replace or remove.
!define MARKER "nolvara-installed"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
!define SETTINGS_KEY "Software\${APP_ID}"

!include "FileFunc.nsh"
!include "LogicLib.nsh"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An update keeps the folder the first install chose.
InstallDirRegKey HKCU "${SETTINGS_KEY}" "InstallDir"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var Update
Var Relaunch

Function .onInit
  ${GetParameters} $R0
  StrCpy $Update "0"
  ClearErrors
  ${GetOptions} $R0 "/UPDATE" $R1
  ${IfNot} ${Errors}
    StrCpy $Update "1"
    SetSilent silent
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/RELAUNCH=" $Relaunch
  ${If} ${Errors}
    StrCpy $Relaunch ""
  ${EndIf}
FunctionEnd

; The program that started the update is closing: its files can be replaced once it is gone.
Function WaitForTheProgramToEnd
  StrCpy $R2 0
  ${DoWhile} ${FileExists} "$INSTDIR\${EXE_NAME}"
    ClearErrors
    Delete "$INSTDIR\${EXE_NAME}"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    IntOp $R2 $R2 + 1
    ${If} $R2 > 60
      SetErrorLevel 2
      Abort "The running program did not end; nothing was replaced."
    ${EndIf}
    Sleep 500
  ${Loop}
FunctionEnd

Section "Program"
  SetShellVarContext current
  ; Only a folder this installer made is ever emptied (by an update or the uninstaller): a
  ; chosen folder that already holds other things gets a folder of its own inside.
  ${IfNot} ${FileExists} "$INSTDIR\${MARKER}"
    ${GetFileName} "$INSTDIR" $R3
    ${If} ${FileExists} "$INSTDIR\*.*"
    ${AndIf} $R3 != "${PRODUCT}"
      StrCpy $INSTDIR "$INSTDIR\${PRODUCT}"
    ${EndIf}
  ${EndIf}
  ${If} $Update == "1"
  ${AndIf} ${FileExists} "$INSTDIR\${MARKER}"
    Call WaitForTheProgramToEnd
    ; The new version's files replace the old ones as a whole: nothing stale is kept.
    RMDir /r "$INSTDIR"
  ${EndIf}
  SetOutPath "$INSTDIR"
  File /r "${PAYLOAD}\*.*"
  FileOpen $R4 "$INSTDIR\${MARKER}" w
  FileWrite $R4 "${VERSION}"
  FileClose $R4
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE_NAME}"

  WriteRegStr HKCU "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function .onInstSuccess
  ; Only the program this installer put in place is started again, never another one.
  ${If} $Relaunch != ""
    ${If} $Relaunch == "$INSTDIR\${EXE_NAME}"
      Exec '"$INSTDIR\${EXE_NAME}"'
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; The program folder as installed; the journal folders the person chose are elsewhere and
  ; stay, as do the settings under the local application data folder.
  ${If} ${FileExists} "$INSTDIR\${MARKER}"
    RMDir /r "$INSTDIR"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
SectionEnd
